// The members of a running array, read from the md driver's sysfs folders
// "/sys/block/mdN/md/dev-*". Each member goes in front, so the list comes
// out in reverse sorted order; one that cannot be read is left out.
#include <glob.h>
#include <syslog.h>

#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_raid.h"
#include "qorv_raid_int.h"

int QORVRaidDiskListGet(const char *szMdPath, RAID_DISK **ppList)
{
    if (!szMdPath || !ppList) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int nMd;
    if (raid::MdNumber(szMdPath, &nMd) != 0) {
        QLIB_LOG(LOG_DEBUG, "invalide path %s, errno=%m", szMdPath);
        QLIB_ERR_SET(ERR_INVALID_PATH);
        return -1;
    }
    std::string szPattern = "/sys/block/md" + std::to_string(nMd) + "/md/dev-*";
    GlobGuard found;
    int rc = glob(szPattern.c_str(), 0, nullptr, &found.g);
    if (rc == GLOB_NOMATCH) {
        return 0;
    }
    if (rc != 0) {
        QLIB_LOGERR("failed to glob '%s', errno=%m", szPattern.c_str());
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    RAID_DISK *pList = nullptr;
    for (size_t i = 0; i < found.g.gl_pathc; ++i) {
        RAID_DISK *pNode = nullptr;
        if (QORVRaidDiskCreate(found.g.gl_pathv[i], &pNode) != 0) {
            QLIB_LOGERR("Failed to create disk info from %s ,errno=0X%X", found.g.gl_pathv[i], QLIBCErrGet());
            continue;
        }
        QORVRaidDiskListPush(&pList, pNode);
    }
    *ppList = pList;
    return 0;
}
