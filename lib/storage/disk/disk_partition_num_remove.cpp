// Cuts the partition number off a partition name: "sdc3" gives "sdc",
// "/dev/sdb12" gives "/dev/sdb". The name is cut at its first digit.
#include <syslog.h>

#include <cstring>

#include "qlib_err.h"
#include "qorv_disk.h"

int QORVDiskPartitionNumRemove(const char *szPartPath, char *szDiskPath, size_t cbDiskPath)
{
    if (!szPartPath || !szDiskPath || cbDiskPath == 0) {
        QLIB_LOG(LOG_DEBUG, "Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    size_t cchPart = strlen(szPartPath);
    if (cchPart >= cbDiskPath) {
        QLIB_LOGERR("buffer size of szDiskPath should be longer than string length of szPartPath");
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    size_t cchDisk = strcspn(szPartPath, "0123456789");
    memcpy(szDiskPath, szPartPath, cchDisk);
    szDiskPath[cchDisk] = '\0';
    return 0;
}
