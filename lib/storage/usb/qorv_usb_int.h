// Internal pieces of the USB device family: the readers of the kernel's
// device list and of the id map from an open stream, shared by the public
// operations and the fuzz target.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "qorv_share.h"
#include "qorv_usb.h"

#define QORV_USB_TAB "/tmp/usbtab"
#define QORV_SATA_TAB "/tmp/satatab"
#define QORV_USB_PROC_DEVICES "/proc/bus/usb/devices"
#define QORV_USB_MAP "/usr/qorv/etc.defaults/usb.map"
#define QORV_USB_CARDREADER "/tmp/cardreader"

namespace qorvusb
{

// USBDevProcParse on an open device list. 0 or -1.
int ProcParseStream(FILE *fp, const char *szName, USB_DEV_INFO *pInfo, int nBus, int nDevNum);
// QORVUSBDevLookup on an open id map (arguments already checked). 0 or -1.
int LookupStream(FILE *fp, long lVendorId, char *szVendor, int cbVendor, long lProductId, char *szProduct,
                 int cbProduct);
// The kind of a device name by its prefix.
int KindOfName(const char *szName);

struct ShareFreer {
    void operator()(QORVSHARE *pShare) const { QORVShareFree(pShare); }
};
using SharePtr = std::unique_ptr<QORVSHARE, ShareFreer>;

} // namespace qorvusb

#define QORV_PROC_MOUNTS "/proc/mounts"
#define QORV_USB_GUID_TAB "/tmp/usbguidtab"
#define QORV_ESATA_GUID_TAB "/tmp/esataguidtab"

namespace qorvusb
{

// The fields of one "/proc/mounts" line that counts: exactly six fields
// split at blanks and tabs, of any type but "aufs".
struct MountLine {
    std::string device, path, type, options;
};
bool ParseMountLine(const char *szLine, MountLine *pLine);
// Whether the mount is of the disk: "/dev/<name>" at the start of its
// device field (blAnywhere: anywhere in it). *pnPart gets the partition
// number that follows the disk's path, -1 for none.
bool MountIsOfDisk(const MountLine &line, const char *szName, bool blAnywhere, int *pnPart);
// "fuseblk" is shown as "ntfs".
std::string ShownFsType(const std::string &type);
// Sizes and status of a mounted volume from statfs() and its options.
void FillSizes(const MountLine &line, EXT_VOL_INFO *pVol);
// The mount lines of "/proc/mounts", or false (0x0900) when it cannot be read.
bool ReadMounts(std::vector<std::string> *pLines);
// The mount path and shown file-system type of a mount into the volume's
// record; false (0x0100) when either does not fit: a cut path names
// another folder.
bool CopyMount(const MountLine &line, EXT_VOL_INFO *pVol);
// The share's name and folder into the volume's record; false (0x0100)
// when either does not fit.
bool CopyShare(const std::string &name, const std::string &path, EXT_VOL_INFO *pVol);
// The share key of a mount path on a disk: "<guid>|<text after the last
// '-'>", "<guid>|", or "" without a GUID.
std::string ShareKey(const char *szGuidTab, const char *szName, const std::string &mountPath, int cbGuid);

} // namespace qorvusb

namespace qorvusb
{
// The whole number that follows szWord ("/volumeUSB", "/volumeSATA") in a
// mount path, as text; "" when none.
std::string NumberAfter(const std::string &path, const char *szWord);
} // namespace qorvusb

namespace qorvusb
{
// Starts a volume record of an external disk: 0 with *pVol emptied and
// marked unreadable when the disk cannot be sized or its first sector read,
// or -1 with ERR_BAD_PARAMETER.
int VolInfoStart(const char *szName, EXT_VOL_INFO *pVol);
// The first of the mounts lines that is a mount of the disk itself, into
// *pLine; false when none is.
bool FirstMountOfDisk(const std::vector<std::string> &lines, const char *szName, MountLine *pLine);
} // namespace qorvusb
