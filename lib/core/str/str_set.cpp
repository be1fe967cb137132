// Formats into a caller's heap buffer that is reused and grown across
// calls, so a loop building many lines allocates only when a line outgrows
// the buffer.
#include <cstdlib>

#include "qlib_str_int.h"

char *QLIBCStrSet(char *pszNew, size_t *pcbAlloc, size_t *pcchOut, const char *szFormat, ...)
{
    if (!szFormat) {
        QLIB_LOG_INVALID_ARG("((void *)0) != format", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    char *sz = pszNew;
    size_t cbAlloc = pcbAlloc ? *pcbAlloc : 0;
    if (!sz) {
        cbAlloc = 256;
        sz = static_cast<char *>(malloc(cbAlloc));
        if (!sz) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return nullptr;
        }
    }
    va_list args;
    va_start(args, szFormat);
    // A given buffer needs its size: the step refuses it without one.
    int cch = StrVFormat(&sz, pszNew && !pcbAlloc ? nullptr : &cbAlloc, szFormat, args);
    va_end(args);
    if (cch < 0) {
        if (sz && !pszNew) {
            free(sz); // refused before use: the buffer is ours
        }
        return nullptr;
    }
    if (pcbAlloc) {
        *pcbAlloc = cbAlloc;
    }
    if (pcchOut) {
        *pcchOut = static_cast<size_t>(cch);
    }
    return sz;
}
