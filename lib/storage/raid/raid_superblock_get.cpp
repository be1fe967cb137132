// What the RAID superblock of a partition says, read through
// "/sbin/mdadm -E". mdadm prints nothing on its standard output for a
// partition without a superblock; its own messages are discarded.
#include <syslog.h>

#include <string>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_raid.h"
#include "qorv_raid_int.h"

int QORVRaidSuperblockGet(const char *szPartPath, RAID_SUPERBLOCK *pstSuperblock)
{
    if (!szPartPath || !pstSuperblock) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string output;
    int rc = storage::RunRead({"/sbin/mdadm", "-E", szPartPath}, output);
    if (rc < 0 && output.empty()) {
        QLIB_LOGERR("Failed to popen cmd = '/sbin/mdadm -E %s', errno=%m.", szPartPath);
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    int ret = raid::SuperblockText(output, pstSuperblock);
    if (ret < 0) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
    }
    return ret;
}
