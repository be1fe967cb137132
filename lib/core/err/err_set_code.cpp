// Stores a code without a place; callers printing the file must accept null.
#include "qlib_err_state.h"

void QLIBCErrSetCode(int code)
{
    gQlibErrState.code = code;
    gQlibErrState.file = nullptr;
    gQlibErrState.line = 0;
}
