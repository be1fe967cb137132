// Removes everything that lies on one physical volume: the snapshots of
// its logical volume that are mounted (unmounted, their folders removed),
// the logical volume, its group and at last the physical volume. Each step
// that fails is logged and the walk goes on, so a later call finds less.
#include <mntent.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_lvm.h"
#include "qorv_lvm_int.h"

namespace
{

struct Mount {
    std::string szSource;
    std::string szDir;
};

} // namespace

int QORVLvmRmLvpath(const char *szPvDev)
{
    if (!szPvDev || !*szPvDev) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szLvPath[256];
    if (QORVLvmGetLvpath(szPvDev, szLvPath, sizeof(szLvPath)) < 0) {
        return 0;
    }
    // Only a volume of the appliance's own groups ("/dev/vg<N>/<name>") is
    // taken apart, and before anything is removed.
    LVM_PATH stLv;
    if (QORVLvmPathParse(szLvPath, &stLv) < 0 || stLv.szLvName[0] == '\0') {
        QLIB_LOGERR("szLVPath=[%s]", szLvPath);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }

    std::vector<Mount> snapshots;
    {
        storage::MountTable mounts;
        if (!mounts.fp) {
            QLIB_LOGERR("Failed to open %s", "/proc/mounts");
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        while (struct mntent *pEntry = getmntent(mounts.fp)) {
            if (!lvm::IsSnapshotMount(pEntry->mnt_type, pEntry->mnt_fsname, szLvPath)) {
                continue;
            }
            snapshots.push_back({pEntry->mnt_fsname, pEntry->mnt_dir});
        }
    }
    for (const Mount &mount : snapshots) {
        lvm::RunStep({LVM_UMOUNT, "-f", "-k", mount.szDir});
        sleep(1);
        if (rmdir(mount.szDir.c_str()) != 0) {
            QLIB_LOGERR("Failed to rmdir(%s)", mount.szDir.c_str());
        }
        lvm::RunStep({LVM_LVREMOVE, "-f", mount.szSource});
    }

    lvm::RunStep({LVM_LVREMOVE, "-f", szLvPath});

    lvm::RunStep({LVM_VGREMOVE, "-f", stLv.szVgPath});
    lvm::RunStep({LVM_PVREMOVE, "-f", szPvDev});
    return 0;
}
