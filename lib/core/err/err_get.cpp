// The last code set; only meaningful right after a failure result.
#include "qlib_err_state.h"

int QLIBCErrGet()
{
    return gQlibErrState.code;
}
