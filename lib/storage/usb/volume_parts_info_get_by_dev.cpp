// The record of an external disk: every mounted partition of it, in
// mount-table order, with the share offered on it and the names shown to
// users. A disk that does not answer still gets a record.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_share.h"
#include "qorv_usb_int.h"

namespace
{

// How the disk is named to users and which words its mount paths use.
struct DiskKind {
    bool blUsb;
    bool blCardReader;
    const char *szBase;      // "USB Disk ", "SD Card ", "External SATA Disk"
    int nShownNum;           // the number after szBase
    const char *szShareWord; // "usbshare", "satashare"
    const char *szBackupWord;
    const char *szVolumeWord; // "/volumeUSB", "/volumeSATA"
};

struct Share {
    std::string name, path;
};

bool EndsWith(const std::string &text, const char *szEnd)
{
    size_t cch = strlen(szEnd);
    return text.size() >= cch && text.compare(text.size() - cch, cch, szEnd) == 0;
}

// Empties the record and fills what the disk itself tells: whether it
// answers, its display number and its name.
DiskKind StartRecord(const char *szName, DISK_VOL_INFO *pDisk, bool blUsb)
{
    memset(pDisk, 0, sizeof(*pDisk));
    DiskKind kind{};
    kind.blUsb = blUsb;
    kind.blCardReader = QORVUSBIsCardReader(szName) == 1;
    kind.szBase = kind.blCardReader ? "SD Card " : (blUsb ? "USB Disk " : "External SATA Disk");
    kind.szShareWord = blUsb ? "usbshare" : "satashare";
    kind.szBackupWord = blUsb ? "usbbackup" : "satabackup";
    kind.szVolumeWord = blUsb ? "/volumeUSB" : "/volumeSATA";

    uint64_t ullMiB = 0;
    if (blUsb && QORVDiskUSBGetInfo(szName, &ullMiB) != 0) {
        pDisk->nStatus = QORV_EXT_VOL_UNREADABLE;
    }
    unsigned char sector[DISK_SECTOR_SIZE];
    if (QORVReadOneSectorFromDev(szName, 0, sector) != 0) {
        pDisk->nStatus = QORV_EXT_VOL_UNREADABLE;
    }

    int nDispNum = -1;
    if (QORVDiskDevGetPostfixNumber(szName, &nDispNum, blUsb ? DISK_PORT_USB : DISK_PORT_ESATA) == 0 && nDispNum >= 0) {
        pDisk->nDispNum = nDispNum;
    } else {
        pDisk->nDispNum = -1;
    }
    // The card reader is always the first; its number would only confuse.
    kind.nShownNum = kind.blCardReader ? 1 : pDisk->nDispNum;
    // Display texts: cut to the field rather than leave the disk unnamed.
    if (pDisk->nDispNum < 0) {
        QLIB_LOGERR("Dev:%s cannot find PostfixNumber.", szName);
        (void)snprintf(pDisk->szName, sizeof(pDisk->szName), "%s", kind.szBase);
        pDisk->nStatus = QORV_EXT_VOL_UNREADABLE;
    } else {
        (void)snprintf(pDisk->szName, sizeof(pDisk->szName), "%s%d", kind.szBase, kind.nShownNum);
    }
    return kind;
}

// The share offered on a mounted partition: the one the share map holds
// for the disk's GUID, else one named after the mount path, else the
// disk's default share or backup folder below the mount.
Share ShareOfMount(const char *szName, const DiskKind &kind, const qorvusb::MountLine &line, int nPart,
                   DISK_VOL_INFO *pDisk)
{
    Share share;
    bool blNumbered = false;
    std::string key = qorvusb::ShareKey(kind.blUsb ? QORV_USB_GUID_TAB : QORV_ESATA_GUID_TAB, szName, line.path, 1024);
    QORVSHARE *pShareRaw = nullptr;
    int nMap = key.empty() ? 0 : QORVShareMapGet(key.c_str(), &pShareRaw);
    qorvusb::SharePtr pShare(pShareRaw);
    size_t at;
    if (nMap >= 1 && pShare) {
        share.name = pShare->szName ? pShare->szName : "";
        share.path = pShare->szPath ? pShare->szPath : "";
    } else if ((at = line.path.find(kind.szShareWord)) != std::string::npos) {
        if (kind.blCardReader) {
            share.name = nPart < 1 ? "sdshare1" : "sdshare1-" + std::to_string(nPart);
        } else {
            share.name = line.path.substr(at);
            blNumbered = EndsWith(line.path, kind.szShareWord);
        }
    } else if ((at = line.path.find(kind.szBackupWord)) != std::string::npos) {
        share.name = line.path.substr(at);
        blNumbered = EndsWith(line.path, kind.szBackupWord);
    } else {
        unsigned char work[DISK_SECTOR_SIZE];
        int nFsId = -1;
        if (QORVUSBBkpIsDevBkpDisk(szName, work, &nFsId) != 0) {
            // The whole number of the volume: one character would give
            // disk 12 the share of disk 1.
            share.name = kind.szShareWord + qorvusb::NumberAfter(line.path, kind.szVolumeWord);
            share.path = line.path + "/" + kind.szShareWord;
        } else {
            share.name = kind.szBackupWord;
            share.path = line.path + "/" + kind.szBackupWord;
            pDisk->blBackupDisk = 1;
        }
    }
    if (kind.blUsb && blNumbered) {
        share.name += std::to_string(pDisk->nDispNum);
    }
    return share;
}

// Adds one mounted partition to the record; false (0x0100) when its path
// or share does not fit the record's fields.
bool AddPart(const char *szName, const DiskKind &kind, const qorvusb::MountLine &line, int nPart, DISK_VOL_INFO *pDisk)
{
    PART_VOL_INFO *pPart = &pDisk->aParts[pDisk->nParts];
    EXT_VOL_INFO *pVol = &pPart->stVol;
    pPart->nPart = nPart;
    Share share = ShareOfMount(szName, kind, line, nPart, pDisk);
    if (!qorvusb::CopyMount(line, pVol) || !qorvusb::CopyShare(share.name, share.path, pVol)) {
        QLIB_LOGERR("Dev:%s the mount %s does not fit the record.", szName, line.path.c_str());
        return false;
    }
    pDisk->apszShareName[pDisk->nParts] = pVol->szShareName;
    if (nPart == -1) {
        (void)snprintf(pVol->szDispName, sizeof(pVol->szDispName), "%s%d", kind.szBase, kind.nShownNum);
    } else {
        (void)snprintf(pVol->szDispName, sizeof(pVol->szDispName), "%s%d Partition %d", kind.szBase, kind.nShownNum,
                       nPart);
    }
    qorvusb::FillSizes(line, pVol);
    pVol->blMounted = 1;
    pDisk->nParts++;
    return true;
}

// A prepared backup disk shows even with nothing mounted, with the file
// system its first partition holds.
void NoteUnmountedBackupDisk(const char *szName, DISK_VOL_INFO *pDisk)
{
    unsigned char work[DISK_SECTOR_SIZE];
    int nFsId = -1;
    if (QORVUSBBkpIsDevBkpDisk(szName, work, &nFsId) != 0) {
        return;
    }
    pDisk->blBackupDisk = 1;
    static const char *const kFsNames[] = {"reiserfs", "vfat", "ext3", "ext4", "ntfs"};
    if (nFsId >= 0 && nFsId < 5) {
        (void)snprintf(pDisk->szFsName, sizeof(pDisk->szFsName), "%s", kFsNames[nFsId]);
    }
}

} // namespace

int QORVVolumePartsInfoGetByDev(const char *szName, DISK_VOL_INFO *pDisk, int blUsb)
{
    if (!szName || !pDisk) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    DiskKind kind = StartRecord(szName, pDisk, blUsb != 0);

    std::vector<std::string> lines;
    if (!qorvusb::ReadMounts(&lines)) {
        QLIB_LOGERR("Failed to open %s. (errno = %d)", QORV_PROC_MOUNTS, errno);
        return -1;
    }
    for (const std::string &text : lines) {
        qorvusb::MountLine line;
        int nPart = -1;
        if (!qorvusb::ParseMountLine(text.c_str(), &line) || !qorvusb::MountIsOfDisk(line, szName, true, &nPart)) {
            continue;
        }
        // The record has room for this many; more mounts of one disk are
        // left out.
        if (pDisk->nParts >= QORV_EXT_DISK_MAX_PARTS) {
            break;
        }
        if (!AddPart(szName, kind, line, nPart, pDisk)) {
            return -1;
        }
    }
    if (pDisk->nParts == 0) {
        NoteUnmountedBackupDisk(szName, pDisk);
    }

    std::string szDev = std::string("/dev/") + szName;
    uint64_t ullSectors = 0;
    if (QORVDiskSizeGet(szDev.c_str(), &ullSectors) == 1) {
        pDisk->ullTotalMB = ullSectors / 2048;
        pDisk->ullUsedMB = 0;
    } else {
        QLIB_LOGERR("failed to get disk '%s' size", szName);
    }
    return 0;
}
