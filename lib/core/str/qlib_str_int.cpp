// What the string helpers share: the formatting step of the heap-string
// printers (vsnprintf into the buffer, and once more into a buffer of the
// exact size when it was short) and the split into a string list.
#include "qlib_str_int.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Formats into the caller's heap buffer and returns the length without the terminator. When the
// first pass is short, the buffer is grown to the exact size, and *pcbAlloc follows it.
int StrVFormat(char **ppsz, size_t *pcbAlloc, const char *szFormat, va_list args)
{
    if (!ppsz) {
        QLIB_LOG_INVALID_ARG("((void *)0) != pszNew", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!*ppsz) {
        QLIB_LOG_INVALID_ARG("((void *)0) != *pszNew", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!pcbAlloc) {
        QLIB_LOG_INVALID_ARG("((void *)0) != pcbAlloc", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (*pcbAlloc == 0) {
        QLIB_LOG_INVALID_ARG("0 != *pcbAlloc", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!szFormat) {
        QLIB_LOG_INVALID_ARG("NULL != format", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The first vsnprintf uses up args, so a copy is kept for a second pass.
    va_list argsAgain;
    va_copy(argsAgain, args);
    int cch = vsnprintf(*ppsz, *pcbAlloc, szFormat, args);
    // A result of cch >= *pcbAlloc means the output was cut. With 16 bytes and 20 characters of
    // output, the buffer grows to 21 and the second pass fits all 20 plus the terminator.
    if (cch >= 0 && static_cast<size_t>(cch) >= *pcbAlloc) {
        char *pGrown = static_cast<char *>(QLIBCRealloc(*ppsz, static_cast<size_t>(cch) + 1));
        if (!pGrown) {
            va_end(argsAgain);
            *ppsz = nullptr;
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
        *ppsz = pGrown;
        *pcbAlloc = static_cast<size_t>(cch) + 1;
        cch = vsnprintf(*ppsz, *pcbAlloc, szFormat, argsAgain);
    }
    va_end(argsAgain);
    // A negative result, or a second pass that is still short, counts as a format error. The
    // buffer is freed and *ppsz cleared, so the caller must not free it again.
    if (cch < 0 || static_cast<size_t>(cch) >= *pcbAlloc) {
        free(*ppsz);
        *ppsz = nullptr;
        QLIB_ERR_SET(ERR_FORMAT_PRINT);
        return -1;
    }
    return cch;
}

int StrSplitInto(const char *szSrc, const char *szDelims, PQLIBSZLIST *ppsl,
                 char *(*pfnNext)(char **ppsz, const char *szDelims))
{
    if (!ppsl || !*ppsl || !szSrc || !szDelims) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // pfnNext works on a writable copy, so szSrc stays unchanged. It advances pRest and returns
    // null when no field is left.
    char *szCopy = strdup(szSrc);
    if (!szCopy) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int nPushed = 0;
    char *pRest = szCopy;
    for (char *szField = pfnNext(&pRest, szDelims); szField; szField = pfnNext(&pRest, szDelims)) {
        // On a failed push the result is -1, but the fields pushed before it stay in the list.
        if (QLIBCSzListPush(ppsl, szField) < 0) {
            nPushed = -1;
            break;
        }
        ++nPushed;
    }
    free(szCopy);
    return nPushed;
}
