// Lists mount points in mount-table order, filtered by a path prefix and by
// read-write or read-only state.
#include <syslog.h>

#include <cstring>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_fs.h"

int QORVFSPathEnum(const FS_PATH_FILTER *pFilter, PQLIBSZLIST *ppslPaths)
{
    // The list must already exist: found paths are appended to it, never to a new one, and a null
    // or empty list fails with -1.
    if (!ppslPaths || !*ppslPaths) {
        QLIB_LOG(LOG_DEBUG, "bad parameter");
        return -1;
    }
    storage::MountTable mounts;
    if (!mounts.fp) {
        QLIB_LOG(LOG_DEBUG, "Failed to open /proc/mounts, errno=%m");
        return -1;
    }
    // Without a filter, every mount except aufs is listed. A null prefix or a zero mode each turns
    // its own test off.
    const char *szPrefix = pFilter ? pFilter->szPathPrefix : nullptr;
    int nMode = pFilter ? pFilter->nMode : 0;
    struct mntent *ent;
    while ((ent = getmntent(mounts.fp)) != nullptr) {
        if (strcmp(ent->mnt_type, "aufs") == 0) {
            continue;
        }
        // The prefix is matched as leading characters only, so "/volume1" also passes "/volume10".
        if (szPrefix && strncmp(ent->mnt_dir, szPrefix, strlen(szPrefix)) != 0) {
            continue;
        }
        if (nMode != 0) {
            // Only the start of the options decides, e.g. "rw,noatime" passes when nMode has
            // FS_MODE_RW; with both bits set, either state passes.
            bool blPass = (strncmp(ent->mnt_opts, "ro", 2) == 0 && (nMode & FS_MODE_RO)) ||
                          (strncmp(ent->mnt_opts, "rw", 2) == 0 && (nMode & FS_MODE_RW));
            if (!blPass) {
                continue;
            }
        }
        // If a push fails, the paths pushed before it stay in the list.
        if (QLIBCSzListPush(ppslPaths, ent->mnt_dir) < 0) {
            return -1;
        }
    }
    return 0;
}
