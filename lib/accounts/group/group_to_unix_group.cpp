// Points a system group structure at a record's fields, for the packer of
// the "/etc/group" line. Nothing is copied: the structure lives as long as
// the record is neither refilled nor freed.
#include "qlib_err.h"
#include "qorv_group.h"

int QORVGroupToUnixGroup(PQORVGROUP pGroup, struct group *pGrp)
{
    if (!pGroup || !pGrp) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    static char szPasswd[] = "x";
    pGrp->gr_name = pGroup->szName;
    pGrp->gr_passwd = szPasswd;
    pGrp->gr_gid = pGroup->gid;
    pGrp->gr_mem = pGroup->rgszMember;
    return 0;
}
