// The UUID of a running array, as the superblock of its first member
// names it.
#include <syslog.h>

#include <cstdio>
#include <memory>

#include "qlib_err.h"
#include "qorv_raid.h"

int QORVRaidUuidGet(const char *szMdPath, char *szUuid, size_t cbUuid)
{
    if (!szMdPath || !szUuid || cbUuid == 0) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    RAID_INFO *pRaw = nullptr;
    int rc = QORVRaidInfoGet(szMdPath, &pRaw);
    std::unique_ptr<RAID_INFO, decltype(&QORVRaidInfoFree)> info(pRaw, QORVRaidInfoFree);
    if (rc < 0) {
        QLIB_LOGERR("Failed to get RAID info [%s], ret = %d", szMdPath, rc);
        return -1;
    }
    if (rc == 0) {
        return 0;
    }
    if (!info->pDisks) {
        QLIB_ERR_SET(ERR_RAID_NO_MEMBER);
        return -1;
    }
    RAID_SUPERBLOCK stSuperblock{};
    rc = QORVRaidSuperblockGet(info->pDisks->szName, &stSuperblock);
    if (rc < 1) {
        QLIB_LOGERR("Disk [%s] in RAID [%s] has no RAID superblock, ret=%d", info->pDisks->szName, szMdPath, rc);
        if (rc == 0) {
            QLIB_ERR_SET(ERR_NOT_FOUND);
        }
        return -1;
    }
    // A buffer too short for the whole UUID takes its beginning, as callers
    // have always had it.
    (void)snprintf(szUuid, cbUuid, "%s", stSuperblock.szUuid);
    return 1;
}
