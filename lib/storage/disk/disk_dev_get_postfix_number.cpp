// The display number of an external disk from its device name: the
// hot-plug tables map the device to the disk's GUID, the number maps map
// GUIDs to the numbers shown to the user. The tables lie in "/tmp", where
// the key reader believes only a file of root's own at the name.
#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_disk.h"

namespace
{

constexpr int kGuidSize = 256;

} // namespace

int QORVDiskDevGetPostfixNumber(const char *szDevName, int *pnNumber, DISK_PORT_TYPE type)
{
    if (!szDevName || !pnNumber) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    *pnNumber = -1;
    const char *szTable = nullptr;
    if (type == DISK_PORT_ESATA) {
        szTable = "/tmp/esataguidtab";
    } else if (type == DISK_PORT_USB) {
        szTable = "/tmp/usbguidtab";
    } else {
        QLIB_LOGERR("DISK_PORT_TYPE unsupported %d", type);
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    char szGuid[kGuidSize] = {};
    if (QLIBCFileGetKeyValue(szTable, szDevName, szGuid, sizeof(szGuid), 0) <= 0) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    return QORVDiskGuidGetPostfixNumber(szGuid, pnNumber, type);
}
