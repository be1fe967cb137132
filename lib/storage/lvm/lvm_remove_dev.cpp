// Removes what the device mapper still holds of a group ("vg<N>-<volume>"
// in "/dev/mapper"; "vg1-" is never a prefix of group 10's entries) and the
// group's folder under "/dev".
#include <dirent.h>

#include <cstring>
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qorv_lvm.h"
#include "qorv_lvm_int.h"

void QORVLvmRemoveDev(const char *szVgPath)
{
    if (!szVgPath || strncmp(szVgPath, "/dev/vg", 7) != 0) {
        return;
    }
    LVM_PATH stPath;
    if (QORVLvmPathParse(szVgPath, &stPath) < 0 || stPath.szLvName[0] != '\0') {
        QLIB_LOGERR("Failed to parse '%s'", szVgPath);
        return;
    }
    std::string szPrefix = "vg" + std::to_string(stPath.nVg) + "-";
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(LVM_MAPPER_DIR), closedir);
    if (!dir) {
        QLIB_LOGERR("Failed to opendir %s, errno=%m", LVM_MAPPER_DIR);
    } else {
        while (struct dirent *pEntry = readdir(dir.get())) {
            if (strncmp(pEntry->d_name, szPrefix.c_str(), szPrefix.size()) == 0) {
                lvm::RunStep({LVM_DMSETUP, "remove", pEntry->d_name});
            }
        }
    }
    if (lvm::Run({LVM_RM, "-rf", szVgPath}) != 0) {
        QLIB_LOGERR("Failed to rm -rf '%s'", szVgPath);
    }
}
