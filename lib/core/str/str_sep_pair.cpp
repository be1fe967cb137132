// Splits one "key=value" text at its first "=" into the trimmed key and the
// trimmed value, as the configuration readers see a line.
#include <cstdlib>
#include <cstring>

#include "qlib_str_int.h"

int QLIBCStrSepPair(const char *szLine, PQLIBSZLIST *ppsl)
{
    if (!szLine || !ppsl || !*ppsl) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char *szCopy = strdup(szLine);
    if (!szCopy) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    char *pEqual = strchr(szCopy, '=');
    if (!pEqual) {
        free(szCopy);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    *pEqual = '\0';
    char *szValue = pEqual + 1;
    if (QLIBCStrTrimSpace(szCopy, nullptr) <= 0) {
        free(szCopy);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    QLIBCStrTrimSpace(szValue, nullptr);
    int ret = 0;
    if (QLIBCSzListPush(ppsl, szCopy) < 0 || QLIBCSzListPush(ppsl, szValue) < 0) {
        ret = -1;
    }
    free(szCopy);
    return ret;
}
