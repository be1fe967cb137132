// Tells from a disk or partition name which port the disk hangs on. The
// model's port masks are read once and kept for the process; while the USB
// mask reads as 0 (the file was not there yet early in boot) every call
// reads them again.
#include <syslog.h>

#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_disk.h"
#include "qorv_disk_int.h"

namespace
{

constexpr size_t kNameSize = 32;
constexpr int kMaskChars = 64;

// One hexadecimal mask; false when the key cannot be read.
bool ReadMask(const char *szKey, uint64_t &mask)
{
    char szValue[kMaskChars + 1] = {};
    if (QLIBCFileGetKeyValue(QORV_PORT_CONFIG_FILE, szKey, szValue, sizeof(szValue), 0) <= 0) {
        mask = 0;
        return false;
    }
    mask = strtoull(szValue, nullptr, 16);
    return true;
}

bool LoadMasks()
{
    disk::PortMasks &masks = disk::gPortMasks;
    if (!ReadMask("usbportcfg", masks.usb)) {
        QLIB_LOGERR("Get %s key from %s Error", "usbportcfg", QORV_PORT_CONFIG_FILE);
        return false;
    }
    ReadMask("esataportcfg", masks.esata);
    ReadMask("internalportcfg", masks.internal);
    ReadMask("cacheportcfg", masks.cache);
    return true;
}

// True when the disks listed behind the port multipliers include szName.
bool BehindPortMultiplier(const char *szName)
{
    char szList[1024];
    return QORVExternalDiskPMDevListGet(0, szList, sizeof(szList)) == 0 && strstr(szList, szName) != nullptr;
}

} // namespace

DISK_PORT_TYPE QORVExternalDiskPortCheck(const char *szDevPath)
{
    if (!szDevPath) {
        QLIB_LOGERR("device path should not be NULL");
        return DISK_PORT_UNKNOWN;
    }
    char szDisk[kNameSize];
    if (QORVDiskPartitionNumRemove(szDevPath, szDisk, sizeof(szDisk)) != 0) {
        return DISK_PORT_UNKNOWN;
    }
    const char *szDev = strstr(szDisk, "/dev/");
    const char *szName = szDev ? szDev + 5 : szDisk;
    if (strncmp(szName, "qorvboot", 8) == 0) {
        return DISK_PORT_BOOT;
    }
    if (disk::gPortMasks.usb == 0 && !LoadMasks()) {
        return DISK_PORT_UNKNOWN;
    }
    if (strncmp(szName, "isd", 3) == 0) {
        return DISK_PORT_ISD;
    }
    // The third letter chooses the mask bit; a name without one names no bay.
    int nBit = strncmp(szName, "sd", 2) == 0 ? szName[2] - 'a' : -1;
    if (nBit < 0 || nBit >= 64) {
        QLIB_LOG(LOG_DEBUG, "expected sdx or /dev/sdx, not %s, not match any port type", szName);
        return DISK_PORT_UNKNOWN;
    }
    uint64_t bit = 1ULL << nBit;
    const disk::PortMasks &masks = disk::gPortMasks;
    if (masks.esata & bit) {
        return BehindPortMultiplier(szName) ? DISK_PORT_EUNIT : DISK_PORT_ESATA;
    }
    if (masks.internal & bit) {
        return DISK_PORT_INTERNAL;
    }
    if (masks.usb & bit) {
        return DISK_PORT_USB;
    }
    if (masks.cache & bit) {
        return DISK_PORT_CACHE;
    }
    return DISK_PORT_OTHER;
}
