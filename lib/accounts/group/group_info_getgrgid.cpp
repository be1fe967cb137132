// One group by id through the name service.
#include <vector>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

int QORVGroupInfoGetgrgid(gid_t gid, char *szName, size_t cbName, char *szPasswd, size_t cbPasswd,
                          PQLIBSZLIST *ppslMembers)
{
    std::vector<char> buf;
    struct group grp;
    if (GroupNssGroup(nullptr, gid, &grp, &buf) != 1) {
        return -1;
    }
    // A cut name would name another group.
    if (szName && cbName > 0 && QLIBCCopyOut(szName, cbName, grp.gr_name) != 0) {
        return -1;
    }
    return GroupNssFactsOut(grp, szPasswd, cbPasswd, ppslMembers);
}
