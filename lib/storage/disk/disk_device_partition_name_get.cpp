// The name of a disk's numbered partition ("sdb" and 5 give "sdb5"). The
// boot device's partitions are named differently and are refused.
#include <cstring>
#include <string>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_disk.h"

int QORVDiskDevicePartitionNameGet(const char *szDisk, int nPartition, char *szBuf, size_t cbBuf)
{
    if (!szDisk || !szBuf || cbBuf == 0 || nPartition < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szName = storage::WithoutDev(szDisk);
    if (strncmp(szName, "qorvboot", 8) == 0) {
        QLIB_LOGERR("we don't generate qorvboot partition name here");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return storage::CopyOut(szName + std::to_string(nPartition), szBuf, cbBuf);
}
