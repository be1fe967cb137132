// Stores a failure's code with the place that set it. The record is plain
// process memory: the system runs no threads, and a child owns its copy.
#include "qlib_err_state.h"

QLIBERRSTATE gQlibErrState = {0, nullptr, 0};

void QLIBCErrSet(int code, const char *szFile, int line)
{
    gQlibErrState.code = code;
    gQlibErrState.file = szFile;
    gQlibErrState.line = line;
}
