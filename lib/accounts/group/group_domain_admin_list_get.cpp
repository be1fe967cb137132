// The administrators named by "admin users" of the share configuration's
// global section: "@group" items and user items.
#include <cstring>
#include <string>

#include "qlib_bdb.h"
#include "qlib_err.h"
#include "qlib_str.h"
#include "qlib_szlist.h"
#include "qorv_group.h"
#include "qorv_share.h"

namespace
{

// The value of "admin users" in the global record, or false when it has none.
bool AdminUsersValue(PQLIBSZLIST pslGlobal, std::string *pValue)
{
    // Item 0 is skipped and the search starts at index 1; the first item whose key is exactly
    // "admin users" (case-sensitive) wins, so a later duplicate is ignored.
    for (uint32_t i = 1; i < pslGlobal->nItem; ++i) {
        // A fresh pair list for each item, freed below before either returning or moving on, so no
        // pair list outlives its item.
        PQLIBSZLIST pslPair = QLIBCSzListAlloc(0);
        if (!pslPair) {
            return false;
        }
        const char *szItem = QLIBCSzListGet(pslGlobal, static_cast<int>(i));
        // An item counts only when it splits into at least a key and a value.
        bool bMatch = szItem && QLIBCStrSepPair(szItem, &pslPair) == 0 && pslPair->nItem >= 2 &&
                      strcmp(QLIBCSzListGet(pslPair, 0), "admin users") == 0;
        if (bMatch) {
            *pValue = QLIBCSzListGet(pslPair, 1);
        }
        QLIBCSzListFree(pslPair);
        if (bMatch) {
            return true;
        }
    }
    return false;
}

} // namespace

int QORVGroupDomainAdminListGet(PQLIBSZLIST *ppslGroups, PQLIBSZLIST *ppslUsers)
{
    // The first missing argument is the one logged; both lists must already exist because they are
    // reset and pushed to, not allocated here.
    const char *szFailed = !ppslGroups    ? "((void *)0) != ppslGroups"
                           : !*ppslGroups ? "((void *)0) != *ppslGroups"
                           : !ppslUsers   ? "((void *)0) != ppslUsers"
                           : !*ppslUsers  ? "NULL != *ppslUsers"
                                          : nullptr;
    if (szFailed) {
        QLIB_LOG_INVALID_ARG(szFailed, 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Both lists are emptied before anything can fail, so a failure leaves them empty, or partly
    // filled if a push fails later.
    QLIBCSzListReset(*ppslGroups);
    QLIBCSzListReset(*ppslUsers);
    PQORVSHAREDB pShareDB = QORVShareDBOpenDefault();
    if (!pShareDB) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    PQLIBSZLIST pslGlobal = QLIBCListDBGet(pShareDB->pDb, "global");
    if (!pslGlobal) {
        QLIB_LOGERR("QLIBCListDBGet(%s) failed (%m)[0x%04X %s:%d]", "global", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        // The error code is taken before the share database is closed and set again after, so the
        // caller sees the cause of the failed read.
        int code = QLIBCErrGet();
        QORVShareDBClose(pShareDB);
        QLIBCErrSet(code, QLIBCErrGetFile(), QLIBCErrGetLine());
        return -1;
    }
    std::string value;
    bool bFound = AdminUsersValue(pslGlobal, &value);
    QLIBCSzListFree(pslGlobal);
    QORVShareDBClose(pShareDB);
    // A global section without "admin users" is not an error: the result is 0 with both lists
    // empty.
    if (!bFound) {
        return 0;
    }
    size_t pos = 0;
    // Splits on every comma and keeps empty items and spaces: "@staff,bob" pushes "staff" to the
    // groups and "bob" to the users, while "@staff, bob" pushes " bob" and "a,,b" pushes an empty
    // user.
    for (;;) {
        size_t comma = value.find(',', pos);
        std::string item = value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        int ret = item.starts_with('@') ? QLIBCSzListPush(ppslGroups, item.c_str() + 1)
                                        : QLIBCSzListPush(ppslUsers, item.c_str());
        if (ret < 0) {
            // A failed push returns at once with the lists holding the items pushed so far.
            return -1;
        }
        if (comma == std::string::npos) {
            break;
        }
        pos = comma + 1;
    }
    return 0;
}
