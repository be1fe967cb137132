// The groups of a user through the name service, as names or as ids.
#include <grp.h>
#include <syslog.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_user.h"

int QORVGroupInfoGetUserGroupList(const char *szName, PQLIBSZLIST *ppList, int iMode)
{
    const char *szFailed = !szName ? "((void *)0) != szName" : (!ppList ? "((void *)0) != ppList" : nullptr);
    if (!szFailed && !*ppList) {
        szFailed = "NULL != *ppList";
    }
    if (szFailed) {
        QLIB_LOGERR("Invaild Argument (%s)=[%d]\n", szFailed, 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int uid = -1;
    int gid = -1;
    if (QORVUserInfoGetFromNssByName(szName, &uid, &gid, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr) != 1) {
        if (QLIBCErrGet() != ERR_NO_SUCH_USER) {
            QLIB_LOG(LOG_INFO, "QORVUserInfoGetFromNssByName %s failed. [0x%04X %s:%d]", szName, QLIBCErrGet(),
                     QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        }
        return -1;
    }
    std::vector<gid_t> ids;
    int n = 50;
    try {
        ids.resize(static_cast<size_t>(n));
        if (getgrouplist(szName, static_cast<gid_t>(gid), ids.data(), &n) < 0) {
            ids.resize(static_cast<size_t>(n));
            if (getgrouplist(szName, static_cast<gid_t>(gid), ids.data(), &n) < 0) {
                QLIB_LOGERR("getgrouplist %s %u failed", szName, static_cast<gid_t>(gid));
                QLIB_ERR_SET(ERR_EXEC);
                return -1;
            }
        }
    } catch (const std::bad_alloc &) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    if (n <= 0) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    for (int i = 0; i < n; ++i) {
        std::string item;
        if (iMode == 1) {
            char szGroup[256] = {};
            if (QORVGroupInfoGetgrgid(ids[static_cast<size_t>(i)], szGroup, sizeof(szGroup), nullptr, 0, nullptr) != 1) {
                QLIB_LOGERR("QORVGroupInfoGetgrgid %u failed", ids[static_cast<size_t>(i)]);
                continue;
            }
            item = szGroup;
        } else {
            item = std::to_string(ids[static_cast<size_t>(i)]);
        }
        if (QLIBCSzListPush(ppList, item.c_str()) < 0) {
            QLIB_LOGERR("QLIBCSzListPush fail, [%s]", item.c_str());
            return -1;
        }
    }
    return 0;
}
