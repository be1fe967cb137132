// Mounted volumes: the internal volumes on storage spaces and the volumes
// of USB and eSATA disks, as chains of nodes with their device, sizes and
// whether data may be written to them.
#pragma once

#include <cstddef>

#include "qorv_fs.h"
#include "qorv_usb.h"
#include "qorv_volpath.h"

// The error of a look-up that finds no such volume.
enum : int { QORV_MOUNTVOL_ERR_NO_VOLUME = 0x0600 };

// One node of a chain; every node its own zeroed heap block.
struct QORVVOLINFOLIST {
    int nNumber;
    int nKind;      // QORV_VOLUME_*
    int nContainer; // the space's container type; 8 built from an external path; 0 in external lists
    int nFSType;    // FS_TYPE_*; -1 for an internal volume not mounted; 0 in external lists
    char szDevice[32];
    int blMounted;
    char szVolPath[32];
    unsigned long long ullAvailBytes;
    unsigned long long ullTotalBytes;
    int blWritable;
    QORVVOLINFOLIST *pNext;
};

// The internal volumes sorted by number (only the first with blFirstOnly),
// or null when there is none or on failure.
QORVVOLINFOLIST *QORVMountVolInfoEnum(int blFirstOnly);
// The volumes of the kinds of nKindMask (0 means internal): the external
// ones in reverse order of discovery, then the internal ones. Null when none.
QORVVOLINFOLIST *QORVMountVolAllEnum(int blFirstOnly, int nKindMask);
// The volume holding a path, copied into *pVolInfo (pNext left null). 0 or -1.
int QORVMountVolInfoGet(const char *szPath, QORVVOLINFOLIST *pVolInfo);
void QORVVolInfoListFree(QORVVOLINFOLIST *pList);
// Sorts by nNumber ascending (equal numbers keep their order); the new head.
QORVVOLINFOLIST *QORVVolInfoListSort(QORVVOLINFOLIST *pList);
// The first n components of an absolute path into szBuf. 0 or -1 (0x0D00).
int MountVolPathPrefix(const char *szPath, int n, char *szBuf, size_t cbBuf);
// Fills a node from the file system mounted at szMountPoint. 0 or -1.
int MountVolInfoFromFS(const char *szMountPoint, const QORVVOLPATH *pVolPath, QORVVOLINFOLIST *pNode);
// Puts a node in front of pList for each mounted partition of the disk.
QORVVOLINFOLIST *MountVolExternalEnum(int blFirstOnly, QORVVOLINFOLIST *pList, const DISK_VOL_INFO *pDisk,
                                      const char *szName);
// 1 when data may be written to the disk now, else 0 ("/tmp/usbdiskapplying").
int MountVolUSBDiskStatusGet(const char *szName);
