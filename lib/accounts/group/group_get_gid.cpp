// The id of a group by name.
#include "qlib_err.h"
#include "qorv_group.h"

int QORVGroupGetGID(const char *szGroupName, gid_t *pGid)
{
    if (!pGid) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVGROUP pGroup = nullptr;
    // pGroup starts null, so freeing it after a failed lookup frees nothing when no record was
    // made.
    if (QORVGroupGet(szGroupName, &pGroup) != 0) {
        QORVGroupFree(pGroup);
        return -1;
    }
    gid_t gid = pGroup->gid;
    QORVGroupFree(pGroup);
    // A record whose gid is (gid_t)-1 is reported as no such group.
    if (gid == static_cast<gid_t>(-1)) {
        QLIB_ERR_SET(ERR_NO_SUCH_GROUP);
        return -1;
    }
    *pGid = gid;
    return 0;
}
