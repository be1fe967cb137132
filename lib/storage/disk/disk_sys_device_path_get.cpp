// The device of the system (root) partition: the system RAID array on a
// model with RAID, else the first partition of the first disk.
#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_disk.h"

int QORVDiskSysDevicePathGet(char *szDevPath, size_t cbDevPath)
{
    if (!szDevPath || cbDevPath == 0) {
        QLIB_LOGERR("out put szDevPath can not be NULL and path length can't be zero");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return storage::CopyOut(QLIBCConfSupportRaid() ? "/dev/md0" : "/dev/sda1", szDevPath, cbDevPath);
}
