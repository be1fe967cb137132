// Formats into a new heap string of the exact size needed, for paths and
// command lines built from settings of any length.
#include <cstdlib>

#include "qlib_str_int.h"

char *QLIBCStrGet(const char *szFormat, ...)
{
    if (!szFormat) {
        QLIB_LOG_INVALID_ARG("((void *)0) != format", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    size_t cbAlloc = 256;
    char *sz = static_cast<char *>(malloc(cbAlloc));
    if (!sz) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    va_list args;
    va_start(args, szFormat);
    int cch = StrVFormat(&sz, &cbAlloc, szFormat, args);
    va_end(args);
    return cch < 0 ? nullptr : sz;
}
