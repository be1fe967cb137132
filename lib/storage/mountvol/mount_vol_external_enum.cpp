// Puts a node in front of the chain for each mounted partition of an
// external disk; the disk's own state (checking, formatting) makes them
// all read-only.
#include <cstdio>
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_mountvol.h"
#include "qorv_mountvol_int.h"

// Prepends one node per partition that has file system info, so this disk's nodes come back in
// reverse order of aParts, ahead of what pList already held; a null pDisk or szName returns pList
// unchanged.
QORVVOLINFOLIST *MountVolExternalEnum(int blFirstOnly, QORVVOLINFOLIST *pList, const DISK_VOL_INFO *pDisk,
                                      const char *szName)
{
    if (!pDisk || !szName) {
        return pList;
    }
    // Read once for the whole disk: a status of 0 makes every node of this disk non-writable
    // below.
    int blDiskWritable = MountVolUSBDiskStatusGet(szName);
    // Both bounds keep a partition count larger than the array from being followed past its end.
    for (int i = 0; i < pDisk->nParts && i < QORV_EXT_DISK_MAX_PARTS; ++i) {
        const EXT_VOL_INFO &vol = pDisk->aParts[i].stVol;
        FS_INFO *pFS = nullptr;
        int ret = FSInfoGet(vol.szMountPath, &pFS);
        if (ret < 0) {
            QLIB_LOGERR("Failed to FSInfoGet (%s)", vol.szMountPath);
            // Stops the walk but keeps, and returns, the nodes already prepended.
            break;
        }
        if (ret == 0 || !pFS) {
            FSInfoFree(pFS);
            continue;
        }
        bool readOnly = pFS->nState == FS_STATE_RO;
        FSInfoFree(pFS);
        auto *pNode = static_cast<QORVVOLINFOLIST *>(calloc(1, sizeof(QORVVOLINFOLIST)));
        if (!pNode) {
            QLIB_LOGERR("Failed to malloc QORVVOLINFOLIST (%zd)", sizeof(QORVVOLINFOLIST));
            break;
        }
        QORVVOLPATH volPath{};
        if (QORVVolumePathParse(vol.szMountPath, &volPath) < 1) {
            QLIB_LOGERR("Failed to check volume type: path = %s, errno=0x%X\n", vol.szMountPath, QLIBCErrGet());
            free(pNode);
            break;
        }
        pNode->nNumber = volPath.nNumber;
        pNode->nKind = volPath.nKind;
        mountvol::CopyCut(pNode->szVolPath, sizeof(pNode->szVolPath), vol.szMountPath);
        // Sizes arrive in MB: 2 total and 1 used give 2097152 total and 1048576 available bytes.
        pNode->ullTotalBytes = vol.ullTotalMB * 1048576ULL;
        pNode->ullAvailBytes = (vol.ullTotalMB - vol.ullUsedMB) * 1048576ULL;
        pNode->blMounted = vol.blMounted;
        // Writable starts as mounted, so an unmounted partition is never writable; the checks
        // below can only clear it.
        pNode->blWritable = vol.blMounted;
        if (vol.nStatus == QORV_EXT_VOL_CORRUPT || vol.nStatus == QORV_EXT_VOL_UNREADABLE || !blDiskWritable ||
            readOnly) {
            pNode->blWritable = 0;
        }
        pNode->pNext = pList;
        pList = pNode;
        if (blFirstOnly) {
            break;
        }
    }
    return pList;
}
