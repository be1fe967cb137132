// The groups of a user through the name service, as names or as ids.
#include <grp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

// iMode 1 gives group names and any other value gives decimal ids.
int QORVGroupInfoGetUserGroupList(const char *szName, PQLIBSZLIST *ppList, int iMode)
{
    std::vector<gid_t> ids;
    if (GroupNssUserGidsFor(szName, ppList != nullptr, ppList && *ppList, "ppList", &ids) != 0) {
        return -1;
    }
    for (gid_t gid : ids) {
        std::string item;
        if (iMode == 1) {
            char szGroup[256] = {};
            // Only in name mode can an id be skipped, when it has no name.
            if (QORVGroupInfoGetgrgid(gid, szGroup, sizeof(szGroup), nullptr, 0, nullptr) != 1) {
                QLIB_LOGERR("QORVGroupInfoGetgrgid %u failed", gid);
                continue;
            }
            item = szGroup;
        } else {
            item = std::to_string(gid);
        }
        // A failed push ends with -1 and a partly filled list, unlike the hash variant, which logs
        // and goes on.
        if (QLIBCSzListPush(ppList, item.c_str()) < 0) {
            QLIB_LOGERR("QLIBCSzListPush fail, [%s]", item.c_str());
            return -1;
        }
    }
    return 0;
}
