// One group by id through the name service.
#include <grp.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "qlib_err.h"
#include "qorv_group.h"

int QORVGroupInfoGetgrgid(gid_t gid, char *szName, size_t cbName, char *szPasswd, size_t cbPasswd,
                          PQLIBSZLIST *ppslMembers)
{
    std::vector<char> buf;
    struct group grp;
    struct group *pResult = nullptr;
    size_t cb = 64 * 1024;
    for (int i = 0;; ++i) {
        try {
            buf.resize(cb);
        } catch (const std::bad_alloc &) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
        int err = getgrgid_r(gid, &grp, buf.data(), buf.size(), &pResult);
        if (err == ERANGE) {
            if (i == 12) {
                QLIB_LOGERR("getgrgid_r failed. [%u]. Too many buffer needed.", gid);
                QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
                return -1;
            }
            cb *= 2;
            continue;
        }
        if (err != 0) {
            QLIB_ERR_SET(ERR_EXEC);
            return -1;
        }
        break;
    }
    if (!pResult) {
        QLIB_ERR_SET(ERR_NO_SUCH_GROUP);
        return -1;
    }
    if (szName && cbName > 0) {
        snprintf(szName, cbName, "%s", grp.gr_name);
    }
    if (szPasswd && cbPasswd > 0) {
        snprintf(szPasswd, cbPasswd, "%s", grp.gr_passwd ? grp.gr_passwd : "");
    }
    if (ppslMembers && *ppslMembers) {
        for (char **pp = grp.gr_mem; pp && *pp; ++pp) {
            if (QLIBCSzListPush(ppslMembers, *pp) < 0) {
                return -1;
            }
        }
    }
    return 1;
}
