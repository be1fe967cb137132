// The first mounted partition of a USB disk, with its share and the name
// shown to users; a disk with nothing mounted gets its display name only.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_share.h"
#include "qorv_usb_int.h"

// Returns 0 also when the disk has no mount: the record then carries only a display name, plus the
// unreadable mark when no postfix number is found. It returns -1 only on bad arguments, an
// unreadable mounts list, or a mount or share that does not fit the record.
int QORVDiskUSBDevGetVolInfo(const char *szName, EXT_VOL_INFO *pVol)
{
    if (qorvusb::VolInfoStart(szName, pVol) != 0) {
        return -1;
    }

    std::vector<std::string> lines;
    if (!qorvusb::ReadMounts(&lines)) {
        QLIB_LOGERR("Failed to open %s. (errno = %d)\n", QORV_PROC_MOUNTS, errno);
        return -1;
    }
    qorvusb::MountLine line;
    if (!qorvusb::FirstMountOfDisk(lines, szName, &line)) {
        int nDispNum = -1;
        // A postfix number of 2, for example, gives the display name "USB Disk 2".
        if (QORVDiskDevGetPostfixNumber(szName, &nDispNum, DISK_PORT_USB) == 0 && nDispNum >= 0) {
            (void)snprintf(pVol->szDispName, sizeof(pVol->szDispName), "USB Disk %d", nDispNum);
        } else {
            QLIB_LOGERR("Dev:%s cannot find PostfixNumber.\n", szName);
            (void)snprintf(pVol->szDispName, sizeof(pVol->szDispName), "%s", "USB Crashed disk");
            pVol->nStatus = QORV_EXT_VOL_UNREADABLE;
        }
        return 0;
    }

    if (!qorvusb::CopyMount(line, pVol)) {
        QLIB_LOGERR("Dev:%s the mount %s does not fit the record.", szName, line.path.c_str());
        return -1;
    }
    std::string sharePath = line.path;

    // The volume's whole number: one character would give disk 12 the
    // share of disk 1.
    std::string number = qorvusb::NumberAfter(line.path, "/volumeUSB");
    std::string shareName;
    // An empty key (no GUID for the disk) skips the share map, leaving nMap at 0, so the share is
    // then chosen by the mount path.
    std::string key = qorvusb::ShareKey(QORV_USB_GUID_TAB, szName, line.path, 256);
    QORVSHARE *pShareRaw = nullptr;
    int nMap = key.empty() ? 0 : QORVShareMapGet(key.c_str(), &pShareRaw);
    qorvusb::SharePtr pShare(pShareRaw);
    size_t at;
    // The share is chosen in a fixed order: a mapped share first, then a mount path holding
    // "usbshare" or "usbbackup", and only then a probe of the disk for backup data.
    if (nMap >= 1 && pShare) {
        shareName = pShare->szName ? pShare->szName : "";
        sharePath = pShare->szPath ? pShare->szPath : "";
    } else if ((at = line.path.find("usbshare")) != std::string::npos) {
        // The name runs from "usbshare" to the end of the mount path, with the volume number
        // appended.
        shareName = line.path.substr(at) + number;
    } else if ((at = line.path.find("usbbackup")) != std::string::npos) {
        shareName = line.path.substr(at);
    } else {
        unsigned char work[DISK_SECTOR_SIZE];
        int nFsId = -1;
        // work is scratch space for one sector of the disk, so the probe reads the device itself.
        if (QORVUSBBkpIsDevBkpDisk(szName, work, &nFsId) == 0) {
            shareName = "usbbackup";
            sharePath = line.path + "/usbbackup";
        } else {
            shareName = "usbshare" + number;
            sharePath = line.path + "/usbshare";
        }
    }
    if (!qorvusb::CopyShare(shareName, sharePath, pVol)) {
        QLIB_LOGERR("Dev:%s the share %s does not fit the record.", szName, shareName.c_str());
        return -1;
    }
    (void)snprintf(pVol->szDispName, sizeof(pVol->szDispName), "USB Disk %d", atoi(number.c_str()));
    qorvusb::FillSizes(line, pVol);
    return 0;
}
