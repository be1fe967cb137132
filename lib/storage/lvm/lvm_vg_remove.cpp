// Removes a volume group with its logical volumes, then the group's folder
// under "/dev". Only a path that parses as a group path ("/dev/vg<N>") is
// handed to vgremove and to the removal of the folder.
#include "qlib_err.h"
#include "qorv_lvm.h"
#include "qorv_lvm_int.h"

int QORVLvmVgRemove(const char *szVgPath)
{
    LVM_PATH stPath;
    if (!szVgPath || QORVLvmPathParse(szVgPath, &stPath) < 0 || stPath.szLvName[0] != '\0') {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (lvm::Run({LVM_VGREMOVE, "-f", szVgPath}) != 0) {
        QLIB_LOGERR("Failed to vgremove '%s'", szVgPath);
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    if (lvm::Run({LVM_RM, "-rf", szVgPath}) != 0) {
        QLIB_LOGERR("Failed to rm -rf '%s'", szVgPath);
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    return 0;
}
