// Splits a text into the caller's string list at any of the delimiters,
// skipping empty fields (runs of blanks between words, for instance).
#include <cstdlib>
#include <cstring>

#include "qlib_str_int.h"

int QLIBCStrTok(const char *szSrc, const char *szDelims, PQLIBSZLIST *ppsl)
{
    if (!ppsl || !*ppsl || !szSrc || !szDelims) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char *szCopy = strdup(szSrc);
    if (!szCopy) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int nPushed = 0;
    char *pRest = szCopy;
    for (char *szField = QLIBCStrTokNext(&pRest, szDelims); szField; szField = QLIBCStrTokNext(&pRest, szDelims)) {
        if (QLIBCSzListPush(ppsl, szField) < 0) {
            nPushed = -1;
            break;
        }
        ++nPushed;
    }
    free(szCopy);
    return nPushed;
}
