// Describes a running array: what the md driver reports of it, its size,
// one member's size, its members from sysfs, its rebuild state and its
// status. A device that is no running array gives 0 and no record.
//
// Status: raid10 and levels without a level bit are asked of the md
// driver, which knows their layouts; the others are decided from how many
// members are in sync.
#include <fcntl.h>
#include <syslog.h>

#include <cstdio>
#include <memory>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_guard.h"
#include "qorv_raid.h"
#include "qorv_raid_int.h"

int QORVRaidInfoGet(const char *szMdPath, RAID_INFO **ppInfo)
{
    if (!szMdPath || !ppInfo) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int nMd;
    if (raid::MdNumber(szMdPath, &nMd) != 0) {
        QLIB_LOG(LOG_DEBUG, "invalide path %s, errno=%m", szMdPath);
        QLIB_ERR_SET(ERR_INVALID_PATH);
        return -1;
    }
    std::unique_ptr<RAID_INFO, decltype(&QORVRaidInfoFree)> info(static_cast<RAID_INFO *>(calloc(1, sizeof(RAID_INFO))),
                                                                 QORVRaidInfoFree);
    if (!info) {
        QLIB_LOGERR("Failed to calloc, errno=%m");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    info->nMdNumber = nMd;

    FdGuard dev(open(szMdPath, O_RDONLY | O_CLOEXEC));
    if (dev.fd < 0) {
        QLIB_LOGERR("Failed to open %s, errno=%m", szMdPath);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    if (QLIBCCopyOut(info->szPath, sizeof(info->szPath), szMdPath) != 0) {
        QLIB_LOGERR("path too long: %s", szMdPath);
        return -1;
    }
    mdu_array_info_t array{};
    if (QORVRaidIoctlInfo(dev.fd, &array) != 0) {
        if (QLIBCErrGet() == ERR_NO_DEVICE) {
            return 0;
        }
        QLIB_LOGERR("Failed to ioctl for raid status, errno=0X%X", QLIBCErrGet());
        return -1;
    }

    info->nSbMajor = array.major_version;
    info->nSbMinor = array.minor_version;
    info->nLevel = raid::LevelBit(array.level);
    if (info->nLevel == 0) {
        QLIB_LOG(LOG_DEBUG, "Not supported RAID level: %d", array.level);
    }
    info->nRaidDisks = array.raid_disks;
    info->nActiveDisks = array.active_disks;
    info->nSpareDisks = array.spare_disks;

    if (QORVRaidIoctlSize(dev.fd, &info->ullSizeBytes) != 0) {
        QLIB_LOGERR("Failed to ioctl for raid size, errno=0X%X", QLIBCErrGet());
        return -1;
    }

    // The driver's size field is KiB in 32 bits; arrays that may outgrow
    // it are measured through sysfs.
    uint64_t ullComponentKiB = 0;
    if (info->nLevel != RAID_LEVEL_RAID0 && info->nLevel != RAID_LEVEL_LINEAR) {
        if (array.major_version == 0 || (info->ullSizeBytes < 0xFFFFFFFFULL && array.size != 0)) {
            ullComponentKiB = static_cast<uint32_t>(array.size);
        } else {
            ullComponentKiB = QORVRaidComponentSizeGet(dev.fd) / 2;
        }
    }
    info->ullComponentBytes = ullComponentKiB * 1024;

    if (QORVRaidDiskListGet(szMdPath, &info->pDisks) != 0) {
        QLIB_LOGERR("Failed to get disk list for /dev/md%d, errno=0X%X", nMd, QLIBCErrGet());
        return -1;
    }
    if (QORVRaidRebuildStatusGet(dev.fd, &info->stRebuild) != 0) {
        return -1;
    }
    if (array.level == 10 || info->nLevel == 0) {
        if (QORVRaidIoctlStatus(dev.fd, &info->nStatus) != 0) {
            return -1;
        }
    } else if (QORVRaidDecideStatus(&array, info->pDisks, &info->nStatus) != 0) {
        QLIB_LOGERR("Failed to decide raid status for /dev/md%d, errno=0X%X", nMd, QLIBCErrGet());
        return -1;
    }
    *ppInfo = info.release();
    return 1;
}
