// Source line of the statement that set the last code, or 0.
#include "qlib_err_state.h"

int QLIBCErrGetLine()
{
    return gQlibErrState.line;
}
