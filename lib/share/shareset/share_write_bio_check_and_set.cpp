// Encrypted data must not sit in the write-back cache of a RAID 5 or 6
// array: it is switched off for the arrays under the share's volume.
#include <syslog.h>

#include <string>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_raid.h"
#include "qorv_share.h"
#include "qorv_shareset.h"
#include "qorv_space.h"

// For each space on the share's volume, writes 0 to writebio of every RAID 5 or 6 array in its
// RAID list. Returns 0, or -1 when the volume path, the space list or any write fails.
int ShareWriteBioCheckAndSet(const char *szSharePath)
{
    char szVol[4095];
    if (!szSharePath || QORVShareVolPathGet(szSharePath, szVol, sizeof(szVol)) != 0) {
        QLIB_LOGERR("can't get volume path of share:[%s] ", szSharePath ? szSharePath : "");
        return -1;
    }
    SPACE_FILTER filter{};
    filter.szVolPath = szVol;
    SPACE_INFO *pList = nullptr;
    // An empty enumeration is a failure too, and the list is freed on this path as well.
    if (QORVSpaceInfoEnum(&filter, &pList) <= 0 || !pList) {
        QLIB_LOGERR("Failed to get space info of path[%s]", szVol);
        QORVSpaceInfoFree(pList);
        return -1;
    }
    int ret = 0;
    // The inner break and the outer test on ret stop the walk at the first failed write, so no
    // later array is touched.
    for (SPACE_INFO *pSpace = pList; pSpace && ret == 0; pSpace = pSpace->pNext) {
        for (RAID_LIST *pRaid = pSpace->pRaidList; pRaid; pRaid = pRaid->pNext) {
            // nLevel is a bit mask, and an entry without info is skipped.
            if (!pRaid->pInfo || !(pRaid->pInfo->nLevel & (RAID_LEVEL_RAID5 | RAID_LEVEL_RAID6))) {
                continue;
            }
            // For nMdNumber 3 the command is "/bin/echo 0 > /sys/block/md3/md/writebio".
            const std::string cmd =
                "/bin/echo 0 > /sys/block/md" + std::to_string(pRaid->pInfo->nMdNumber) + "/md/writebio";
            if (QLIBCProcSystem(cmd.c_str()) != 0) {
                QLIB_LOGERR("Failed to modify [%s]", cmd.c_str());
                ret = -1;
                break;
            }
        }
    }
    QORVSpaceInfoFree(pList);
    return ret;
}
