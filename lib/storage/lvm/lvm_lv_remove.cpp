// Removes one logical volume of a group. The group path and the name must
// make a logical-volume path: an empty name would hand lvremove the group
// itself, which removes every volume of it.
#include <string>

#include "qlib_err.h"
#include "qorv_lvm.h"
#include "qorv_lvm_int.h"

int QORVLvmLvRemove(const char *szVgPath, const char *szLvName)
{
    LVM_PATH stPath;
    if (!szVgPath || !szLvName) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string szLvPath = std::string(szVgPath) + "/" + szLvName;
    if (QORVLvmPathParse(szLvPath.c_str(), &stPath) < 0 || stPath.szLvName[0] == '\0') {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (lvm::Run({LVM_LVREMOVE, "-f", szLvPath}) != 0) {
        QLIB_LOGERR("Failed to lvremove %s/%s", szVgPath, szLvName);
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    return 0;
}
