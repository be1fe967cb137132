// Base name of the source file that set the last code, or null.
#include "qlib_err_state.h"

const char *QLIBCErrGetFile()
{
    return gQlibErrState.file;
}
