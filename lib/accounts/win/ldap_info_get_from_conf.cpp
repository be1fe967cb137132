// Reads a setting of the directory client's configuration: the rest of the
// first line that begins with the key, after the blanks that follow it.
#include <cstring>
#include <string>

#include "../qorv_accounts_int.h"
#include "qorv_win.h"
#include "qorv_win_int.h"

int QORVLDAPInfoGetFromConf(const char *szConfFile, const char *szKey, char *szVal, size_t cbVal)
{
    WIN_CHECK_ARG(nullptr != szConfFile, 0);
    WIN_CHECK_ARG(nullptr != szKey, 0);
    WIN_CHECK_ARG(nullptr != szVal, 0);
    WIN_CHECK_ARG(0 < cbVal, cbVal);
    FilePtr file(fopen(szConfFile, "re"));
    if (!file) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    accounts::LineReader reader(file.get());
    char *pLine = nullptr;
    size_t cb = 0;
    size_t cchKey = strlen(szKey);
    while (reader.Next(&pLine, &cb)) {
        if (cb > 1024) {
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            return -1;
        }
        if (pLine[0] == '#' || strncmp(pLine, szKey, cchKey) != 0) {
            continue;
        }
        const char *p = pLine + cchKey;
        p += strspn(p, " \t");
        std::string value(p, strcspn(p, "\n"));
        WinCopyCut(szVal, cbVal, value.c_str());
        return 1;
    }
    if (reader.Failed()) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    QLIB_ERR_SET(ERR_NOT_FOUND);
    return 0;
}
