// Wipes a partition's RAID superblock with "mdadm --zero-superblock"; only
// its exit status counts.
#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_raid.h"

int RaidSuperblockZero(const char *szPartPath)
{
    if (!szPartPath) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (QLIBCProcExec("/sbin/mdadm", "--zero-superblock", szPartPath) != 0) {
        QLIB_LOGERR("Failed to zero RAID superblock '%s'", szPartPath);
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    return 0;
}
