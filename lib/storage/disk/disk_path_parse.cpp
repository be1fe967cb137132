// Tells disk index, type, expansion unit and partition of a device path.
// An expansion-unit disk is named by two letters after "sd": the unit, then
// the disk within it.
#include <cctype>
#include <cstring>

#include "qlib_err.h"
#include "qorv_disk.h"

namespace
{

// Any port not listed here, such as the boot, isd or other port that the port check can return, is
// logged and reported as an internal disk.
int TypeFlag(DISK_PORT_TYPE port)
{
    switch (port) {
    case DISK_PORT_INTERNAL:
        return DISK_TYPE_INTERNAL;
    case DISK_PORT_EUNIT:
        return DISK_TYPE_EUNIT;
    case DISK_PORT_USB:
        return DISK_TYPE_USB;
    case DISK_PORT_ESATA:
        return DISK_TYPE_ESATA;
    case DISK_PORT_CACHE:
        return DISK_TYPE_CACHE;
    default:
        QLIB_LOGERR("Unknown diskType");
        return DISK_TYPE_INTERNAL;
    }
}

} // namespace

int QORVDiskPathParse(const char *szDevPath, DISK_PATH_INFO *pstInfo)
{
    if (!szDevPath || !pstInfo) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The port check runs first, so a name with no known port fails before any letters are read.
    DISK_PORT_TYPE port = QORVExternalDiskPortCheck(szDevPath);
    if (port == DISK_PORT_UNKNOWN) {
        QLIB_LOGERR("bad paramters: unknown device, disk path: %s", szDevPath);
        return -1;
    }
    const char *szName = strncmp(szDevPath, "/dev/", 5) == 0 ? szDevPath + 5 : szDevPath;
    char szDisk[64];
    pstInfo->nPartition = QORVDiskPartitionNumGet(szName, szDisk, sizeof(szDisk));
    const char *szLetters = strncmp(szName, "sd", 2) == 0 ? szName + 2 : szName;
    pstInfo->nDiskType = TypeFlag(port);
    // Letter 'a' counts as 1, so "sdc" gives 3. For an expansion unit, "sdbc" gives unit 2 and
    // disk 3. When no second letter follows, as in "sdb1", the disk index repeats the unit index.
    int nFirst = szLetters[0] - 'a' + 1;
    if (port == DISK_PORT_EUNIT) {
        pstInfo->nUnitIndex = nFirst;
        pstInfo->nDiskIndex = isalpha(static_cast<unsigned char>(szLetters[1])) ? szLetters[1] - 'a' + 1 : nFirst;
    } else {
        pstInfo->nDiskIndex = nFirst;
        pstInfo->nUnitIndex = 0;
    }
    return 0;
}
