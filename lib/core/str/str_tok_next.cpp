// Walks the non-empty fields of a text in place, for parsers that split a
// line they own without copying it.
#include <cstring>

#include "qlib_str_int.h"

char *QLIBCStrTokNext(char **ppsz, const char *szDelims)
{
    if (!ppsz || !szDelims) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    char *p = *ppsz;
    if (!p) {
        return nullptr;
    }
    p += strspn(p, szDelims);
    if (*p == '\0') {
        *ppsz = nullptr;
        return nullptr;
    }
    char *pEnd = p + strcspn(p, szDelims);
    if (*pEnd == '\0') {
        *ppsz = nullptr;
    } else {
        *pEnd = '\0';
        *ppsz = pEnd + 1;
    }
    return p;
}
