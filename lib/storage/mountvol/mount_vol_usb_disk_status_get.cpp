// Whether data may be written to an external disk now: the hot-plug
// handling marks a disk it is checking, formatting or setting up in
// "/tmp/usbdiskapplying".
#include <syslog.h>

#include <cstring>
#include <initializer_list>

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
        syslog(LOG_ERR, "%s (%d) Failed to get usb disk [%s] status", __FILE_NAME__, __LINE__, szName);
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
