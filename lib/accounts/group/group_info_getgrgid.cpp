// One group by id through the name service.
#include <cstdio>
#include <vector>

#include "qlib_err.h"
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
    if (szName && cbName > 0) {
        snprintf(szName, cbName, "%s", grp.gr_name);
    }
    return GroupNssFactsOut(grp, szPasswd, cbPasswd, ppslMembers);
}
