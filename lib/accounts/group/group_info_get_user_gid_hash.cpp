// The group ids of a user through the name service as a hash of id texts,
// each its own key and value: a set to look ids up in.
#include <syslog.h>

#include <string>
#include <vector>

#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

int QORVGroupInfoGetUserGidHash(const char *szName, PQLIBSZHASH *ppshlist)
{
    std::vector<gid_t> ids;
    if (GroupNssUserGidsFor(szName, ppshlist != nullptr, ppshlist && *ppshlist, "ppshlist", &ids) != 0) {
        return -1;
    }
    for (gid_t gid : ids) {
        std::string id = std::to_string(gid);
        if (QLIBCSzHashSetValue(ppshlist, id.c_str(), id.c_str()) < 0) {
            QLIB_LOGERR("QLIBCSzHashSetValue fail, [%s]:[%s]", id.c_str(), id.c_str());
        }
    }
    return 0;
}
