// The domain users the shares' write lists name: directly, through a
// group's members, or all of them through the domain's "domain users".
#include <syslog.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_str.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_group.h"
#include "qorv_share.h"
#include "qorv_user.h"

namespace
{

// Frees what the scan holds however it ends.
struct Scan {
    PQORVSHAREDB pShareDB = nullptr;
    PQORVSHARE pShare = nullptr;
    // The lists and the hash are allocated with the scan; a failed allocation is caught right
    // after construction.
    PQLIBSZLIST pslItems = QLIBCSzListAlloc(0);
    PQLIBSZLIST pslMembers = QLIBCSzListAlloc(0);
    PQLIBSZHASH pshSeen = QLIBCSzHashAlloc(0);
    // Runs on every return of QORVUserPushDUserUsed, so the share record, the share database and
    // the scratch lists go with it.
    ~Scan()
    {
        QORVShareFree(pShare);
        if (pShareDB) {
            QORVShareDBClose(pShareDB);
        }
        QLIBCSzListFree(pslItems);
        QLIBCSzListFree(pslMembers);
        QLIBCSzHashFree(pshSeen);
    }
};

// Pushes every name of a list. The number pushed, or -1.
int PushAll(PQLIBSZLIST psl, PQLIBSZLIST *ppList, PQLIBSZHASH *ppSeen)
{
    // Sums DomainUserPush's results over the list; the first negative result ends the walk with
    // -1.
    int n = 0;
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        int r = DomainUserPush(QLIBCSzListGet(psl, static_cast<int>(i)), ppList, ppSeen);
        if (r < 0) {
            return -1;
        }
        n += r;
    }
    return n;
}

} // namespace

// Pushes onto an existing *ppList and returns the sum of what DomainUserPush reported over every
// share's write list, or -1. pshSeen is shared across all shares and groups.
int QORVUserPushDUserUsed(PQLIBSZLIST *ppList)
{
    if (!ppList || !*ppList) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    Scan scan;
    if (!scan.pslItems || !scan.pslMembers || !scan.pshSeen) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    scan.pShareDB = QORVShareDBOpenDefault();
    if (!scan.pShareDB) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    int count = 0;
    for (;;) {
        // ERR_DB_END ends the walk normally with the count so far.
        if (QORVShareDBCursorGet(scan.pShareDB, &scan.pShare) != 0) {
            if (QLIBCErrGet() == ERR_DB_END) {
                return count;
            }
            QLIB_LOGERR("QORVShareDBCursorGet() error. qorverr=0x%04X", QLIBCErrGet());
            return -1;
        }
        // Cleared per share, so the previous share's items are not walked again.
        QLIBCSzListReset(scan.pslItems);
        // A share without a write list contributes nothing.
        const char *szWrite = scan.pShare->szWriteList ? scan.pShare->szWriteList : "";
        if (QLIBCStrSep(szWrite, ",", &scan.pslItems) < 0) {
            QLIB_LOGERR("QLIBCStrSep failed");
            return -1;
        }
        for (uint32_t i = 0; i < scan.pslItems->nItem; ++i) {
            const char *szItem = QLIBCSzListGet(scan.pslItems, static_cast<int>(i));
            int r = 0;
            // Items starting with '@' name groups; the rest are pushed as user names.
            if (szItem[0] != '@') {
                r = DomainUserPush(szItem, ppList, &scan.pshSeen);
            } else {
                QLIBCSzListReset(scan.pslMembers);
                // Example: "@DOM\domain users" matches, and the match is case-sensitive, so every
                // domain user is enumerated instead of the group's members.
                bool bAllDomainUsers = strstr(szItem + 1, "\\domain users") != nullptr;
                int rList = bAllDomainUsers ? QORVUserEnum(&scan.pslMembers, QORV_ACCOUNT_DOMAIN)
                                            : QORVGroupListMember(szItem + 1, &scan.pslMembers);
                r = rList < 0 ? -1 : PushAll(scan.pslMembers, ppList, &scan.pshSeen);
                if (r >= 0 && bAllDomainUsers) {
                    // Every domain user is in: nothing further can add one.
                    return count + r;
                }
            }
            // A failed enumeration, member listing or push ends the call with -1 and no count.
            if (r < 0) {
                return -1;
            }
            count += r;
        }
    }
}
