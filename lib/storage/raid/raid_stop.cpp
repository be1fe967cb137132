// Stops an array with "mdadm -S"; only its exit status counts.
#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_raid.h"

int QORVRaidStop(const char *szMdPath)
{
    if (!szMdPath) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (QLIBCProcExec("/sbin/mdadm", "-S", szMdPath) != 0) {
        QLIB_LOGERR("Failed to mdadm stop '%s'", szMdPath);
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    return 0;
}
