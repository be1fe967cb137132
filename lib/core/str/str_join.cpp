// Joins the texts of an array with a separator into a caller's heap buffer
// that grows as needed; null entries are skipped.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "qlib_str_int.h"

int QLIBStrJoin(const char *const *rgszItems, int nCount, const char *szSep, char **pszOut, size_t *pcbOut)
{
    // A buffer handed in must state a size of at least one byte; a null *pszOut asks for a new one
    // instead.
    if (!rgszItems || nCount <= 0 || !szSep || !pszOut || !pcbOut || (*pszOut && *pcbOut < 1)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        QLIB_LOGERR("Bad parameters!!");
        return -1;
    }
    // The nothrow form turns an allocation failure into a null check rather than an exception, and
    // the unique_ptr frees the length table on every return.
    std::unique_ptr<size_t[]> rgcb(new (std::nothrow) size_t[static_cast<size_t>(nCount)]);
    if (!rgcb) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        QLIB_LOGERR("Out of memory!!");
        return -1;
    }
    size_t cbSep = strlen(szSep), cbTotal = 0;
    for (int i = 0; i < nCount; ++i) {
        // Each item that is not null adds its length plus one separator: {"a", null, "bc"} with ",
        // " gives 3 + 4 = 7 bytes, so cbNeed below becomes 8.
        rgcb[i] = rgszItems[i] ? strlen(rgszItems[i]) : 0;
        if (rgszItems[i]) {
            cbTotal += rgcb[i] + cbSep;
        }
    }
    if (cbTotal == 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        QLIB_LOGERR("The input array is empty!!");
        return -1;
    }
    size_t cbNeed = cbTotal + 1;
    if (!*pszOut) {
        *pszOut = static_cast<char *>(malloc(cbNeed));
        if (!*pszOut) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            QLIB_LOGERR("Out of memory!!");
            return -1;
        }
        *pcbOut = cbNeed;
    } else if (*pcbOut < cbNeed) {
        *pszOut = static_cast<char *>(QLIBCRealloc(*pszOut, cbNeed));
        // QLIBCRealloc has already freed the caller's block, so *pszOut is now null while *pcbOut
        // keeps the old size.
        if (!*pszOut) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            QLIB_LOGERR("Out of memory!!");
            return -1;
        }
        *pcbOut = cbNeed;
    }
    memset(*pszOut, 0, *pcbOut);
    char *p = *pszOut;
    bool bAny = false;
    for (int i = 0; i < nCount; ++i) {
        if (!rgszItems[i]) {
            continue;
        }
        memcpy(p, rgszItems[i], rgcb[i]);
        p += rgcb[i];
        memcpy(p, szSep, cbSep);
        p += cbSep;
        bAny = true;
    }
    // The separator after the last item becomes the terminator, so "a, bc, " ends as "a, bc".
    if (bAny) {
        *(p - cbSep) = '\0';
    }
    return 0;
}
