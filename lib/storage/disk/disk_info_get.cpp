// The record of one disk that the space map writer puts into its disk
// elements: where it hangs, its path, model, size and temperature. A
// partition path gives the record of its disk.
#include <fcntl.h>
#include <linux/fs.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "../qorv_storage_int.h"
#include "platform.h"
#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_smart.h"

// Returns 1 with a new record in *ppstInfo, which the caller frees with QORVDiskInfoFree. Returns
// 0 when opening the disk fails with ENXIO, leaving *ppstInfo untouched. Returns -1 on any other
// failure.
int QORVDiskInfoGet(const char *szPath, DISK_INFO **ppstInfo)
{
    if (!szPath || !ppstInfo) {
        QLIB_LOGERR("bad paramters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The record is freed on every early return, and release hands it to the caller only on
    // success.
    std::unique_ptr<DISK_INFO, decltype(&free)> info(static_cast<DISK_INFO *>(calloc(1, sizeof(DISK_INFO))), free);
    if (!info) {
        QLIB_LOGERR("Failed to calloc for %s, errno=%m", szPath);
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (QORVDiskPathParse(szPath, &info->stPath) != 0) {
        QLIB_LOGERR("Failed to parse disk path %s", szPath);
        return -1;
    }
    char szDisk[DISK_DEV_PATH_SIZE];
    // The partition number is cut off, so "/dev/sdb3" gives "/dev/sdb".
    if (QORVDiskPartitionNumRemove(szPath, szDisk, sizeof(szDisk)) != 0) {
        return -1;
    }
    // A bare name such as "sdb" gets the "/dev/" prefix.
    std::string szDevPath = strncmp(szDisk, "/dev", 4) == 0 ? std::string(szDisk) : std::string("/dev/") + szDisk;
    if (storage::CopyOut(szDevPath, info->szDevPath, sizeof(info->szDevPath)) != 0) {
        return -1;
    }
    FdGuard dev(open(szDevPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (dev.fd < 0) {
        // ENXIO is no error here: the function returns 0, and the record is dropped.
        if (errno == ENXIO) {
            return 0;
        }
        QLIB_LOGERR("Failed to open %s, errno=%m", szDevPath.c_str());
        return -1;
    }
    uint64_t cbSize = 0;
    if (PLATIoctl(dev.fd, BLKGETSIZE64, &cbSize) != 0) {
        QLIB_LOGERR("Failed to ioctl %s, errno=%m", szDevPath.c_str());
        return -1;
    }
    // If the model cannot be read, the model is left empty and the record is still returned.
    if (QORVLnxDiskGetModel(szDevPath.c_str(), info->szModel, sizeof(info->szModel)) != 0) {
        info->szModel[0] = '\0';
    }
    // The size is rounded down by a mask. With a sector size of 512, 1,000,000,123 bytes gives
    // 1,000,000,000.
    info->ullSizeBytes = cbSize & ~static_cast<uint64_t>(DISK_SECTOR_SIZE - 1);
    // The temperature is stored exactly as QORVDiskTemperatureGet returns it.
    info->nTemperature = QORVDiskTemperatureGet(szDevPath.c_str());
    *ppstInfo = info.release();
    return 1;
}
