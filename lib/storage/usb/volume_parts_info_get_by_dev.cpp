// The record of an external disk: every mounted partition of it, in
// mount-table order, with the share offered on it and the names shown to
// users. A disk that does not answer still gets a record.
#include <syslog.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_share.h"
#include "qorv_usb_int.h"

namespace {

struct ShareFree {
    void operator()(QORVSHARE *pShare) const { QORVShareFree(pShare); }
};

bool EndsWith(const std::string &text, const char *szEnd)
{
    size_t cch = strlen(szEnd);
    return text.size() >= cch && text.compare(text.size() - cch, cch, szEnd) == 0;
}

} // namespace

int QORVVolumePartsInfoGetByDev(const char *szName, DISK_VOL_INFO *pDisk, int blUsb)
{
    if (!szName || !pDisk) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    memset(pDisk, 0, sizeof(*pDisk));
    pDisk->nDispNum = -1;
    bool cardReader = QORVUSBIsCardReader(szName) == 1;

    uint64_t ullMiB = 0;
    if (blUsb && QORVDiskUSBGetInfo(szName, &ullMiB) != 0) {
        pDisk->nStatus = QORV_EXT_VOL_UNREADABLE;
    }
    unsigned char sector[DISK_SECTOR_SIZE];
    if (QORVReadOneSectorFromDev(szName, 0, sector) != 0) {
        pDisk->nStatus = QORV_EXT_VOL_UNREADABLE;
    }

    const char *szBase = cardReader ? "SD Card " : (blUsb ? "USB Disk " : "External SATA Disk");
    int nDispNum = -1;
    if (QORVDiskDevGetPostfixNumber(szName, &nDispNum, blUsb ? DISK_PORT_USB : DISK_PORT_ESATA) == 0 &&
        nDispNum >= 0) {
        pDisk->nDispNum = nDispNum;
    } else {
        pDisk->nDispNum = -1;
    }
    int nShownNum = cardReader ? 1 : pDisk->nDispNum;
    if (pDisk->nDispNum < 0) {
        QLIB_LOGERR("Dev:%s cannot find PostfixNumber.", szName);
        snprintf(pDisk->szName, sizeof(pDisk->szName), "%s", szBase);
        pDisk->nStatus = QORV_EXT_VOL_UNREADABLE;
    } else {
        snprintf(pDisk->szName, sizeof(pDisk->szName), "%s%d", szBase, nShownNum);
    }

    std::vector<std::string> lines;
    if (!qorvusb::ReadMounts(&lines)) {
        QLIB_LOGERR("Failed to open %s. (errno = %d)", QORV_PROC_MOUNTS, errno);
        return -1;
    }
    const char *szShareWord = blUsb ? "usbshare" : "satashare";
    const char *szBackupWord = blUsb ? "usbbackup" : "satabackup";
    const char *szVolumeWord = blUsb ? "/volumeUSB" : "/volumeSATA";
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
        PART_VOL_INFO *pPart = &pDisk->aParts[pDisk->nParts];
        EXT_VOL_INFO *pVol = &pPart->stVol;
        pPart->nPart = nPart;
        qorvusb::CopyField(pVol->szMountPath, sizeof(pVol->szMountPath), line.path);
        qorvusb::CopyField(pVol->szFsType, sizeof(pVol->szFsType), qorvusb::ShownFsType(line.type));

        std::string shareName, sharePath;
        bool numbered = false;
        std::string key =
            qorvusb::ShareKey(blUsb ? QORV_USB_GUID_TAB : QORV_ESATA_GUID_TAB, szName, line.path, 1024);
        QORVSHARE *pShareRaw = nullptr;
        int nMap = key.empty() ? 0 : QORVShareMapGet(key.c_str(), &pShareRaw);
        std::unique_ptr<QORVSHARE, ShareFree> pShare(pShareRaw);
        size_t at;
        if (nMap >= 1 && pShare) {
            shareName = pShare->szName ? pShare->szName : "";
            sharePath = pShare->szPath ? pShare->szPath : "";
        } else if ((at = line.path.find(szShareWord)) != std::string::npos) {
            if (cardReader) {
                shareName = nPart < 1 ? "sdshare1" : "sdshare1-" + std::to_string(nPart);
            } else {
                shareName = line.path.substr(at);
                numbered = EndsWith(line.path, szShareWord);
            }
        } else if ((at = line.path.find(szBackupWord)) != std::string::npos) {
            shareName = line.path.substr(at);
            numbered = EndsWith(line.path, szBackupWord);
        } else {
            unsigned char work[DISK_SECTOR_SIZE];
            int nFsId = -1;
            if (QORVUSBBkpIsDevBkpDisk(szName, work, &nFsId) != 0) {
                // The whole number of the volume: one character would give
                // disk 12 the share of disk 1.
                shareName = szShareWord + qorvusb::NumberAfter(line.path, szVolumeWord);
                sharePath = line.path + "/" + szShareWord;
            } else {
                shareName = szBackupWord;
                sharePath = line.path + "/" + szBackupWord;
                pDisk->blBackupDisk = 1;
            }
        }
        if (blUsb && numbered) {
            shareName += std::to_string(pDisk->nDispNum);
        }
        qorvusb::CopyField(pVol->szShareName, sizeof(pVol->szShareName), shareName);
        qorvusb::CopyField(pVol->szSharePath, sizeof(pVol->szSharePath), sharePath);
        pDisk->apszShareName[pDisk->nParts] = pVol->szShareName;

        if (nPart == -1) {
            snprintf(pVol->szDispName, sizeof(pVol->szDispName), "%s%d", szBase, nShownNum);
        } else {
            snprintf(pVol->szDispName, sizeof(pVol->szDispName), "%s%d Partition %d", szBase, nShownNum, nPart);
        }
        qorvusb::FillSizes(line, pVol);
        pVol->blMounted = 1;
        pDisk->nParts++;
    }

    if (pDisk->nParts == 0) {
        unsigned char work[DISK_SECTOR_SIZE];
        int nFsId = -1;
        if (QORVUSBBkpIsDevBkpDisk(szName, work, &nFsId) == 0) {
            pDisk->blBackupDisk = 1;
            static const char *const kFsNames[] = {"reiserfs", "vfat", "ext3", "ext4", "ntfs"};
            if (nFsId >= 0 && nFsId < 5) {
                snprintf(pDisk->szFsName, sizeof(pDisk->szFsName), "%s", kFsNames[nFsId]);
            }
        }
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
