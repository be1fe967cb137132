// The "/dev/" path of a disk's numbered partition ("sdb" and 5 give
// "/dev/sdb5").
#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_disk.h"

int QORVDiskDevicePartitionPathGet(const char *szDisk, int nPartition, char *szBuf, size_t cbBuf)
{
    char szName[DISK_DEV_PATH_SIZE];
    if (QORVDiskDevicePartitionNameGet(szDisk, nPartition, szName, sizeof(szName)) != 0) {
        QLIB_LOGERR("fail to get device partition name");
        return -1;
    }
    if (!szBuf) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return storage::CopyOut(std::string("/dev/") + szName, szBuf, cbBuf);
}
