// The device of the system disk's first data partition: the first data
// RAID array on a model with RAID, else the third partition of the first disk.
#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_disk.h"

int QORVDiskFirstDataDevicePathGet(char *szDevPath, size_t cbDevPath)
{
    if (!szDevPath || cbDevPath == 0) {
        QLIB_LOGERR("out put szDevPath can not be NULL and path length can't be zero");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return storage::CopyOut(QLIBCConfSupportRaid() ? "/dev/md2" : "/dev/sda3", szDevPath, cbDevPath);
}
