// One group by name through the name service.
#include <cstdio>
#include <vector>

#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

// pGid is written only when given; the password and member outputs are left to GroupNssFactsOut.
int QORVGroupInfoGetgrnam(const char *szName, gid_t *pGid, char *szPasswd, size_t cbPasswd, PQLIBSZLIST *ppslMembers)
{
    if (!szName) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szName", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::vector<char> buf;
    struct group grp;
    // Any result of GroupNssGroup other than 1, found, gives -1 with nothing written.
    if (GroupNssGroup(szName, 0, &grp, &buf) != 1) {
        return -1;
    }
    if (pGid) {
        *pGid = grp.gr_gid;
    }
    return GroupNssFactsOut(grp, szPasswd, cbPasswd, ppslMembers);
}
