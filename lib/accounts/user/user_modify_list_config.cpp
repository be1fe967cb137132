// Renames users in one comma-separated user list of a share: each item
// that names a renamed user (in any case) becomes the new name, or goes
// when the new name is empty. Group items ("@name") are left alone.
#include <syslog.h>

#include <cstring>
#include <string>
#include <vector>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qlib_str.h"
#include "qorv_user.h"

// Returns 0 with *pszOut pointing at szList itself when nothing was renamed, and 1 with the
// rewritten list in the caller's buffer, grown as needed. Returns -1 on failure; a failed grow
// also leaves *pszOut null and *pcbOut 0.
int QORVUserModifyListConfig(const char *szList, char **pszOut, size_t *pcbOut, PQLIBSZHASH pshRename)
{
    if (!szList || !pszOut || !pcbOut || !pshRename) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::vector<std::string> items;
    bool bReplaced = false;
    const char *p = szList;
    // An empty list yields no items and so comes back unchanged.
    while (*szList) {
        const char *comma = strchr(p, ',');
        std::string item = comma ? std::string(p, comma) : std::string(p);
        // Example: "alice,@staff,Bob" with BOB mapped to "Robert" becomes "alice,@staff,Robert";
        // "@staff" is never looked up.
        if (!item.empty() && item[0] != '@') {
            std::string upper;
            if (!accounts::UpperName(item.c_str(), QORV_USER_KEY_SIZE, &upper)) {
                QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed [%s]", item.c_str());
                return -1;
            }
            const char *szNew = QLIBCSzHashGetValue(pshRename, upper.c_str());
            if (szNew) {
                item = szNew;
                bReplaced = true;
            }
        }
        items.push_back(std::move(item));
        if (!comma) {
            break;
        }
        p = comma + 1;
    }
    if (!bReplaced) {
        *pszOut = const_cast<char *>(szList);
        *pcbOut = strlen(szList) + 1;
        return 0;
    }
    // Empty items, including ones renamed to an empty name, are left out of the join, so no
    // doubled or trailing comma remains.
    std::string joined;
    for (const std::string &item : items) {
        if (item.empty()) {
            continue;
        }
        if (!joined.empty()) {
            joined += ',';
        }
        joined += item;
    }
    void *pBuf = *pszOut;
    size_t cbBuf = *pcbOut;
    // *pcbOut is taken as the size of the buffer *pszOut already holds.
    if (QLIBCCheckAndRealloc(&pBuf, &cbBuf, joined.size() + 1) != 0) {
        QLIB_LOGERR("QLIBCCheckAndRealloc() failed. qorverr=0x%04X", QLIBCErrGet());
        *pszOut = nullptr;
        *pcbOut = 0;
        return -1;
    }
    memcpy(pBuf, joined.c_str(), joined.size() + 1);
    *pszOut = static_cast<char *>(pBuf);
    *pcbOut = cbBuf;
    return 1;
}
