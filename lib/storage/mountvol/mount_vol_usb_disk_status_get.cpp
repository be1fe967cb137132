// Whether data may be written to an external disk now: the hot-plug
// handling marks a disk it is checking, formatting or setting up in
// "/tmp/usbdiskapplying". The key reader believes only a file of root's
// own at that name; anything else there counts as a table that cannot be
// read.

#include <cstring>
#include <initializer_list>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_mountvol.h"

int MountVolUSBDiskStatusGet(const char *szName)
{
    if (!szName) {
        return 0;
    }
    char szValue[32] = {};
    int ret = QLIBCFileGetKeyValue("/tmp/usbdiskapplying", szName, szValue, sizeof(szValue), 0);
    if (ret < 0) {
        QLIB_LOGERR("Failed to get usb disk [%s] status", szName);
        return 0;
    }
    if (ret == 0) {
        return 1;
    }
    for (const char *szBusy : {"fail", "fsck", "formatting", "init"}) {
        if (strcmp(szValue, szBusy) == 0) {
            return 0;
        }
    }
    return 1;
}
