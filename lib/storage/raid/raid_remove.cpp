// Removes an array: reads its UUID while it still runs, stops it, then
// wipes the superblocks of its members. A failed stop wipes nothing, since
// the members still serve the array.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_raid.h"

int QORVRaidRemove(const RAID_INFO *pInfo)
{
    if (!pInfo) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szUuid[RAID_UUID_SIZE] = "";
    bool blFound = QORVRaidUuidGet(pInfo->szPath, szUuid, sizeof(szUuid)) == 1;
    if (QORVRaidStop(pInfo->szPath) != 0) {
        return -1;
    }
    if (!blFound) {
        return 0;
    }
    QLIB_LOGERR("[Info] clean RAID superblock of %s", pInfo->szPath);
    return QORVRaidCleanSuperblock(pInfo, szUuid) == 0 ? 0 : -1;
}
