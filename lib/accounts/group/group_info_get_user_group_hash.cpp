// The groups of a user through the name service as a hash: name to id, or
// id to name.
#include <syslog.h>

#include <string>
#include <vector>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

// blKeyByName == 1 maps name to id and any other value id to name; blUpper == 1 upper-cases names.
// The result is 0 even when some groups were skipped.
int QORVGroupInfoGetUserGroupHash(const char *szName, PQLIBSZHASH *ppshlist, int blKeyByName, int blUpper)
{
    std::vector<gid_t> ids;
    if (GroupNssUserGidsFor(szName, ppshlist != nullptr, ppshlist && *ppshlist, "ppshlist", &ids) != 0) {
        return -1;
    }
    for (gid_t gid : ids) {
        char szGroup[256] = {};
        // An id with no group name is logged and skipped, not stored as a bare number.
        if (QORVGroupInfoGetgrgid(gid, szGroup, sizeof(szGroup), nullptr, 0, nullptr) != 1) {
            QLIB_LOGERR("QORVGroupInfoGetgrgid %u failed", gid);
            continue;
        }
        std::string name = szGroup;
        // A name that cannot be upper-cased is skipped rather than stored in its given case.
        if (blUpper == 1 && !accounts::UpperName(szGroup, 384, &name)) {
            QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper [%s] failed. [0x%04X %s:%d]", szGroup, QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            continue;
        }
        std::string id = std::to_string(gid);
        // For gid 100 named "staff" with blKeyByName 1 and blUpper 1, the key is "STAFF" and the
        // value "100"; with blKeyByName 0 they swap.
        const std::string &key = blKeyByName == 1 ? name : id;
        const std::string &value = blKeyByName == 1 ? id : name;
        if (QLIBCSzHashSetValue(ppshlist, key.c_str(), value.c_str()) < 0) {
            QLIB_LOGERR("QLIBCSzHashSetValue fail, [%s]:[%s]", key.c_str(), value.c_str());
        }
    }
    return 0;
}
