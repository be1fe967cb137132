// What the domain and directory queries share inside: the argument check
// with its log line, and copying a text into a caller's buffer cut to fit.
#pragma once

#include <cstddef>
#include <cstring>

#include "qlib_err.h"

// Logs "Invaild Argument (<condition>)=[<value>]", sets 0x0D00 and returns
// -1 from the caller when the condition does not hold.
#define WIN_CHECK_ARG(cond, value)                                                                                     \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            QLIB_LOG_INVALID_ARG(#cond, static_cast<int>(value));                                                      \
            QLIB_ERR_SET(ERR_BAD_PARAMETER);                                                                           \
            return -1;                                                                                                 \
        }                                                                                                              \
    } while (0)

// Copies szSrc into szDst of cbDst (> 0) bytes, cut to fit, NUL-terminated.
// These readers have always handed back a value cut to the caller's
// buffer, and their callers size the buffers for what they use of it; the
// refusing copy (QLIBCCopyOut) would turn a long realm or DN into a failure.
inline void WinCopyCut(char *szDst, size_t cbDst, const char *szSrc)
{
    size_t cch = strlen(szSrc);
    if (cch >= cbDst) {
        cch = cbDst - 1;
    }
    memcpy(szDst, szSrc, cch);
    szDst[cch] = '\0';
}
