// One member of a running array from its sysfs folder ("dev-sdb3"): its
// partition, its state flag and its slot. Any step that fails drops the
// member, not the array.
#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_raid.h"
#include "qorv_raid_int.h"

namespace
{

// The slot of the member; 0, or -1 after logging and setting the record.
int ReadSlot(const std::string &szSlotPath, int *pnSlot)
{
    FilePtr file(fopen(szSlotPath.c_str(), "re"));
    if (!file) {
        QLIB_LOGERR("failed to fopen %s, errno=%m", szSlotPath.c_str());
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    char szLine[64] = "";
    if (!fgets(szLine, sizeof(szLine), file.get())) {
        szLine[0] = '\0';
    }
    szLine[strcspn(szLine, "\n")] = '\0';
    if (raid::MemberSlot(szLine, pnSlot) != 0) {
        QLIB_LOGERR("Failed get disk slot, errno=%m");
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    return 0;
}

} // namespace

int QORVRaidDiskCreate(const char *szSysfsDir, RAID_DISK **ppNode)
{
    if (!szSysfsDir || !ppNode) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::unique_ptr<RAID_DISK, decltype(&QORVRaidDiskListFree)> node(
        static_cast<RAID_DISK *>(calloc(1, sizeof(RAID_DISK))), QORVRaidDiskListFree);
    if (!node) {
        QLIB_LOGERR("Failed to calloc, errno=%m");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    const char *szDev = strstr(szSysfsDir, "dev-");
    if (!szDev) {
        QLIB_LOGERR("Failed to strstr %s, errno=%m", szSysfsDir);
        QLIB_ERR_SET(ERR_DEVICE_NAME);
        QLIB_LOG(LOG_DEBUG, "Failed to get path from %s ,errno=0X%X", szSysfsDir, QLIBCErrGet());
        return -1;
    }
    if (storage::CopyOut(std::string("/dev/") + (szDev + 4), node->szName, sizeof(node->szName)) != 0) {
        QLIB_LOG(LOG_DEBUG, "Failed to get path from %s ,errno=0X%X", szSysfsDir, QLIBCErrGet());
        return -1;
    }

    char szState[32];
    std::string szStatePath = std::string(szSysfsDir) + "/state";
    if (RaidDiskSysfsRead(szStatePath.c_str(), szState, sizeof(szState)) != 0) {
        QLIB_LOG(LOG_DEBUG, "Failed to get status from %s, errno=0X%X", szSysfsDir, QLIBCErrGet());
        return -1;
    }
    // The state decides between a plain spare and one being rebuilt only
    // with the slot, so the slot is read before the flag is set.
    std::string szSlotPath = std::string(szSysfsDir) + "/slot";
    if (ReadSlot(szSlotPath, &node->nSlot) != 0) {
        QLIB_LOG(LOG_DEBUG, "Failed to get slot of %s, errno=0X%X", szSysfsDir, QLIBCErrGet());
        return -1;
    }
    node->nState = raid::MemberState(szState, node->nSlot);
    *ppNode = node.release();
    return 0;
}
