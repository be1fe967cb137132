// How many local administrators can still log in: the members of
// "administrators" whose account has not expired.
#include <memory>

#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_group.h"

// Returns the count, or 0 on any failure, so a failure cannot be told apart from having no valid
// administrators.
int QORVGroupTotalValidLocalAdmin()
{
    gid_t gid = 0;
    if (QORVGroupGetGID("administrators", &gid) != 0) {
        return 0;
    }
    // A group named "administrators" that does not carry its fixed gid counts as 0 and sets
    // ERR_SYSTEM_GROUP.
    if (gid != QORV_GID_ADMINISTRATORS) {
        QLIB_ERR_SET(ERR_SYSTEM_GROUP);
        return 0;
    }
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    if (!psl) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return 0;
    }
    int nValid = 0;
    if (QORVGroupListMember("administrators", &psl) == 0) {
        for (uint32_t i = 0; i < psl->nItem; ++i) {
            PQORVUSER pUser = nullptr;
            // A member whose record cannot be read makes the whole count 0, not just that member.
            if (QORVUserGet(QLIBCSzListGet(psl, static_cast<int>(i)), &pUser) != 0) {
                QORVUserFree(pUser);
                nValid = 0;
                break;
            }
            // A member counts only when QORVUserCheckExpired returns 0 for its expiry day.
            nValid += QORVUserCheckExpired(pUser->iExpireDay) == 0 ? 1 : 0;
            QORVUserFree(pUser);
        }
    }
    QLIBCSzListFree(psl);
    return nValid;
}
