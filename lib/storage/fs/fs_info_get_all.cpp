// The facts of a list of mount points in one walk of the mount table. The
// search for each entry's item starts where the previous one matched, so a
// list in mount-table order costs one step per entry. A mount point mounted
// more than once gets the record of its last line.
#include <sys/vfs.h>

#include <cstdlib>
#include <cstring>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_fs.h"
#include "qorv_fs_int.h"

namespace
{

// Frees the slot array and its records unless handed over.
struct Slots {
    FS_INFO **rgp;
    int n;
    ~Slots()
    {
        if (rgp) {
            for (int i = 0; i < n; ++i) {
                FSInfoFree(rgp[i]);
            }
            free(rgp);
        }
    }
};

void CopyText(char *szDst, const char *szSrc)
{
    strncpy(szDst, szSrc, FS_PATH_SIZE - 1);
    szDst[FS_PATH_SIZE - 1] = '\0';
}

} // namespace

int FSInfoGetAll(PQLIBSZLIST pslMountPoints, FS_INFO ***prgpFSInfo)
{
    if (!pslMountPoints || !prgpFSInfo) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    storage::MountTable mounts;
    if (!mounts.fp) {
        QLIB_LOGERR("Failed to open /proc/mounts, errno=%m");
        return -1;
    }
    int nItems = static_cast<int>(pslMountPoints->nItem);
    // One heap block of pointer slots, one per list item, that the caller
    // gives back with free().
    Slots slots{static_cast<FS_INFO **>(calloc(nItems > 0 ? nItems : 1, sizeof(void *))), nItems};
    if (!slots.rgp) {
        QLIB_LOGERR("Failed to calloc for FS_INFO pointer array");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int nCount = 0;
    int iLast = 0;
    struct mntent *ent;
    while ((ent = getmntent(mounts.fp)) != nullptr) {
        if (strcmp(ent->mnt_type, "aufs") == 0 || nItems == 0) {
            continue;
        }
        int iFound = -1;
        for (int step = 0; step < nItems; ++step) {
            int i = (iLast + step) % nItems;
            const char *szItem = QLIBCSzListGet(pslMountPoints, i);
            if (szItem && *szItem && strcmp(szItem, ent->mnt_dir) == 0) {
                iFound = i;
                break;
            }
        }
        if (iFound < 0) {
            continue;
        }
        iLast = iFound;
        FSInfoFree(slots.rgp[iFound]);
        slots.rgp[iFound] = static_cast<FS_INFO *>(calloc(1, sizeof(FS_INFO)));
        FS_INFO *pInfo = slots.rgp[iFound];
        if (!pInfo) {
            QLIB_LOGERR("Failed to calloc for %s", ent->mnt_dir);
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
        CopyText(pInfo->szMountPoint, QLIBCSzListGet(pslMountPoints, iFound));
        CopyText(pInfo->szDevice, ent->mnt_fsname);
        pInfo->nState = strncmp(ent->mnt_opts, "ro", 2) == 0 ? FS_STATE_RO : FS_STATE_RW;
        struct statfs st;
        if (statfs(ent->mnt_dir, &st) != 0) {
            QLIB_LOGERR("Failed to statfs %s", ent->mnt_dir);
            FSInfoFree(pInfo);
            slots.rgp[iFound] = nullptr;
            continue;
        }
        pInfo->ullAvailBytes = static_cast<uint64_t>(st.f_bsize) * st.f_bavail;
        pInfo->ullTotalBytes = static_cast<uint64_t>(st.f_bsize) * st.f_blocks;
        pInfo->nFSType = strcmp(ent->mnt_type, "ext4") == 0 ? FS_TYPE_EXT4
                                                            : fs::TypeFromMagic(static_cast<unsigned long>(st.f_type));
        if (pInfo->nFSType < 0) {
            FSInfoFree(pInfo);
            slots.rgp[iFound] = nullptr;
            continue;
        }
        ++nCount;
    }
    *prgpFSInfo = slots.rgp;
    slots.rgp = nullptr;
    return nCount;
}
