// Wipes the LVM label of a physical volume, even one a group still names.
#include "qlib_err.h"
#include "qorv_lvm.h"
#include "qorv_lvm_int.h"

int QORVLvmPvRemove(const char *szPvPath)
{
    if (!szPvPath || !*szPvPath) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (lvm::Run({LVM_PVREMOVE, "-ff", "-y", szPvPath}) != 0) {
        QLIB_LOGERR("Failed to pvremove '%s'", szPvPath);
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    return 0;
}
