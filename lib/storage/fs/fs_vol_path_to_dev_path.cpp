// The device of the volume that holds a path: the source of the first
// "/volume..." mount whose mount point is the resolved path or one of its
// parent folders ("/volume1" does not hold "/volume10/x").
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_fs.h"
#include "qorv_fs_int.h"

int QORVFSVolPathToDevPath(const char *szPath, char *szDevPath, size_t cbDevPath)
{
    if (!szPath || !szDevPath || cbDevPath == 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (strncmp(szPath, "/dev/", 5) == 0) {
        return storage::CopyOut(szPath, szDevPath, cbDevPath);
    }
    MallocText szReal(realpath(szPath, nullptr));
    if (!szReal) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    storage::MountTable mounts;
    if (!mounts.fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    struct mntent *ent;
    while ((ent = getmntent(mounts.fp)) != nullptr) {
        if (strcmp(ent->mnt_type, "aufs") != 0 && strncmp(ent->mnt_dir, "/volume", 7) == 0 &&
            fs::AtOrBelow(szReal.get(), ent->mnt_dir)) {
            return storage::CopyOut(ent->mnt_fsname, szDevPath, cbDevPath);
        }
    }
    return -1;
}
