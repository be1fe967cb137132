// Every mounted volume of the kinds asked for: the internal volumes, then
// the volumes of USB disks and of eSATA disks put in front as they are
// found. A failure inside an external step ends that step and keeps what
// was found before it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_szlist.h"
#include "qorv_disk.h"
#include "qorv_mountvol.h"
#include "qorv_mountvol_int.h"

namespace
{

// Node of a disk mounted whole (no partitions in its record).
QORVVOLINFOLIST *WholeDiskNode(const EXT_VOL_INFO &vol, bool writable)
{
    // calloc zeroes the node, so nNumber, nKind and pNext start at 0 until the caller sets them.
    auto *pNode = static_cast<QORVVOLINFOLIST *>(calloc(1, sizeof(QORVVOLINFOLIST)));
    if (!pNode) {
        return nullptr;
    }
    mountvol::CopyCut(pNode->szVolPath, sizeof(pNode->szVolPath), vol.szMountPath);
    pNode->blMounted = 1;
    // MB are multiplied by 1048576, so 2000 MB gives 2097152000 bytes. The available bytes are
    // taken from total minus used in the same unit.
    pNode->ullTotalBytes = vol.ullTotalMB * 1048576ULL;
    pNode->ullAvailBytes = (vol.ullTotalMB - vol.ullUsedMB) * 1048576ULL;
    pNode->blWritable = writable ? 1 : 0;
    return pNode;
}

bool IsBackupDisk(const char *szName)
{
    // The check is given a work buffer of one sector. The file-system id it returns is not used;
    // only a result of 0 counts as a backup disk.
    unsigned char work[DISK_SECTOR_SIZE];
    int nFsId = -1;
    return QORVUSBBkpIsDevBkpDisk(szName, work, &nFsId) == 0;
}

// Looks at the file system mounted at szPath: -1 after a logged failure, 0
// when there is none, else 1 with *pblReadOnly set.
int MountFsLook(const char *szPath, bool *pblReadOnly)
{
    FS_INFO *pFS = nullptr;
    // FSInfoGet returns a negative value on failure and 0 when nothing is mounted. Every path that
    // passes the failure check frees pFS.
    int ret = FSInfoGet(szPath, &pFS);
    if (ret < 0) {
        QLIB_LOGERR("Failed to FSInfoGet (%s)", szPath);
        return -1;
    }
    if (ret == 0 || !pFS) {
        FSInfoFree(pFS);
        return 0;
    }
    *pblReadOnly = pFS->nState == FS_STATE_RO;
    FSInfoFree(pFS);
    return 1;
}

void UsbStep(int blFirstOnly, QORVVOLINFOLIST **ppList)
{
    // The first call, with no buffer, gives the count and the size needed. The second call fills a
    // buffer of that size.
    int cbNeeded = 0;
    int nCount = QORVUSBDevEnum(QORV_USB_KIND_DISK, nullptr, 0, &cbNeeded);
    if (nCount < 0) {
        QLIB_LOGERR("Failed to enum USB device.");
        return;
    }
    if (nCount == 0 || cbNeeded <= 0) {
        return;
    }
    char *buf = static_cast<char *>(calloc(1, static_cast<size_t>(cbNeeded)));
    if (!buf) {
        QLIB_LOGERR("Failed to calloc(%d).", cbNeeded);
        return;
    }
    // The guard frees buf on every return below.
    MallocText guard(buf);
    int cbAgain = 0;
    int nFilled = QORVUSBDevEnum(QORV_USB_KIND_DISK, buf, cbNeeded, &cbAgain);
    if (nFilled < 0) {
        QLIB_LOGERR("Failed to enum USB device.");
        return;
    }
    // A disk may come or go between the two calls: the smaller count holds.
    int n = nFilled < nCount ? nFilled : nCount;
    auto pDisk = std::make_unique<DISK_VOL_INFO>();
    for (int i = 0; i < n; ++i) {
        const char *szName;
        // The buffer is read as an array of char pointers, one per slot. memcpy is used rather
        // than casting the char buffer to a pointer array.
        const void *pSlot = buf + static_cast<size_t>(i) * sizeof(szName);
        memcpy(&szName, pSlot, sizeof(szName));
        USB_DEV_INFO info;
        // A device without USB info is skipped. A failure to read its volume info, however, ends
        // the whole step and keeps the nodes already pushed.
        if (QORVUSBDevGetInfo(szName, &info) != 0) {
            continue;
        }
        EXT_VOL_INFO vol;
        if (QORVDiskUSBDevGetVolInfo(szName, &vol) != 0) {
            QLIB_LOGERR("Failed to get USB volume info.");
            return;
        }
        // Backup disks are skipped. So are disks whose partition info cannot be read.
        if (IsBackupDisk(szName) || QORVVolumePartsInfoGetByDev(szName, pDisk.get(), 1) != 0) {
            continue;
        }
        // A partitioned disk is handed to MountVolExternalEnum, which returns the new head of the
        // list. In first-only mode the step ends after the first such disk.
        if (pDisk->nParts > 0) {
            *ppList = MountVolExternalEnum(blFirstOnly, *ppList, pDisk.get(), szName);
            if (blFirstOnly) {
                return;
            }
            continue;
        }
        bool readOnly = false;
        // A lookup failure ends the step, while a disk with no mounted file system is skipped.
        int look = MountFsLook(vol.szMountPath, &readOnly);
        if (look < 0) {
            return;
        }
        if (look == 0) {
            continue;
        }
        uint64_t ullMiB = 0;
        // Writable needs all four conditions. Because of short-circuiting,
        // MountVolUSBDiskStatusGet is only called when the size query succeeded and the volume is
        // not corrupt.
        bool writable = QORVDiskUSBGetInfo(szName, &ullMiB) == 0 && vol.nStatus != QORV_EXT_VOL_CORRUPT &&
                        MountVolUSBDiskStatusGet(szName) == 1 && !readOnly;
        QORVVOLINFOLIST *pNode = WholeDiskNode(vol, writable);
        if (!pNode) {
            QLIB_LOGERR("Failed to malloc QORVVOLINFOLIST (%zd)", sizeof(QORVVOLINFOLIST));
            return;
        }
        QORVVOLPATH volPath{};
        // If the mount path does not parse, the node is freed and the step ends.
        if (QORVVolumePathParse(vol.szMountPath, &volPath) < 1) {
            QLIB_LOGERR("Failed to check volume type: path = %s, errno=0x%X\n", vol.szMountPath, QLIBCErrGet());
            free(pNode);
            return;
        }
        pNode->nNumber = volPath.nNumber;
        pNode->nKind = QORV_VOLUME_USB;
        pNode->pNext = *ppList;
        *ppList = pNode;
        if (blFirstOnly) {
            return;
        }
    }
}

void SataStep(int blFirstOnly, QORVVOLINFOLIST **ppList)
{
    std::vector<std::string> names;
    SzListPtr psl(QLIBCSzListAlloc(512));
    if (psl) {
        // The enumeration takes a pointer to the list pointer and may replace the list. The
        // pointer is released for the call, and the result is put back under the guard.
        QLIBSZLIST *pslRaw = psl.release();
        int ret = QORVExternalDiskPortEnum(DISK_PORT_ESATA, &pslRaw);
        psl.reset(pslRaw);
        for (int i = 0; ret == 0 && psl && i < static_cast<int>(psl->nItem); ++i) {
            const char *sz = QLIBCSzListGet(psl.get(), i);
            if (sz && *sz) {
                // Names are cut to 31 characters.
                names.emplace_back(std::string(sz).substr(0, 31));
            }
        }
    }
    if (names.empty()) {
        // When no eSATA disk is listed, "hdc" is tried as the only name.
        names.emplace_back("hdc");
    }
    auto pDisk = std::make_unique<DISK_VOL_INFO>();
    for (const std::string &name : names) {
        const char *szName = name.c_str();
        EXT_VOL_INFO vol;
        if (QORVSATAGetVolInfo(szName, &vol) != 0) {
            continue;
        }
        // Unlike in the USB step, a backup disk ends the whole SATA step instead of being skipped.
        if (IsBackupDisk(szName)) {
            return;
        }
        if (QORVVolumePartsInfoGetByDev(szName, pDisk.get(), 0) != 0) {
            continue;
        }
        if (pDisk->nParts > 0) {
            *ppList = MountVolExternalEnum(blFirstOnly, *ppList, pDisk.get(), szName);
            if (blFirstOnly) {
                return;
            }
            continue;
        }
        bool readOnly = false;
        int look = MountFsLook(vol.szMountPath, &readOnly);
        if (look < 0) {
            return;
        }
        // A disk with no mounted file system ends the step here, where the USB step moves on to
        // the next disk.
        if (look == 0) {
            return;
        }
        bool writable = vol.nStatus != QORV_EXT_VOL_CORRUPT && vol.nStatus != QORV_EXT_VOL_UNREADABLE &&
                        MountVolUSBDiskStatusGet(szName) == 1 && !readOnly;
        QORVVOLINFOLIST *pNode = WholeDiskNode(vol, writable);
        if (!pNode) {
            QLIB_LOGERR("Failed to malloc QORVVOLINFOLIST");
            return;
        }
        // Whole-disk SATA nodes always get number 0. In first-only mode they do not end the step,
        // unlike the USB nodes.
        pNode->nNumber = 0;
        pNode->nKind = QORV_VOLUME_SATA;
        pNode->pNext = *ppList;
        *ppList = pNode;
    }
}

} // namespace

QORVVOLINFOLIST *QORVMountVolAllEnum(int blFirstOnly, int nKindMask)
{
    // A mask of 0 is treated as internal volumes only.
    if (nKindMask == 0) {
        nKindMask = QORV_VOLUME_INTERNAL;
    }
    QORVVOLINFOLIST *pList = nullptr;
    if (nKindMask & (QORV_VOLUME_INTERNAL | QORV_VOLUME_INTERNAL_X)) {
        pList = QORVMountVolInfoEnum(blFirstOnly);
    }
    // In first-only mode, a later step runs only when the earlier ones found nothing.
    if ((nKindMask & QORV_VOLUME_USB) && !(blFirstOnly && pList)) {
        UsbStep(blFirstOnly, &pList);
    }
    // The SATA step also requires QORVSATADevEnum() to return exactly 1.
    if ((nKindMask & QORV_VOLUME_SATA) && QORVSATADevEnum() == 1 && !(blFirstOnly && pList)) {
        SataStep(blFirstOnly, &pList);
    }
    return pList;
}
