// Notes in the info file whether the system is a domain member; a member
// gets the domain's administrator groups as administrators of its shares.
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_domainlist.h"
#include "qorv_winjoin.h"

int QORVWinDomainJoinedSet(int blJoined)
{
    if (QLIBCINFOSetKeyValue("domainjoined", blJoined ? "yes" : "no") != 0) {
        return -1;
    }
    if (blJoined && QORVGroupAddDomainAdminGrp() != 0) {
        return -1;
    }
    return 0;
}
