// Bus and device number of a USB device: the last two '/'-separated
// components of its value in "/tmp/usbtab" (the key reader believes only a
// file of root's own at that name).
#include <syslog.h>

#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_usb_int.h"

int QORVUSBIGetNumByName(const char *szName, int *pnBus, int *pnDevNum)
{
    if (!szName || !pnBus || !pnDevNum) {
        QLIB_LOGERR("parameter error");
        return -1;
    }
    char szValue[256] = {};
    if (QLIBCFileGetKeyValue(QORV_USB_TAB, szName, szValue, sizeof(szValue), 0) <= 0) {
        QLIB_LOGERR("fail to get the value for key [%s]", szName);
        return -1;
    }
    char *pLast = strrchr(szValue, '/');
    char *pBefore = nullptr;
    if (pLast) {
        *pLast = '\0';
        pBefore = strrchr(szValue, '/');
        *pLast = '/';
    }
    if (!pLast || !pBefore) {
        QLIB_LOGERR("format error, szValue = [%s]", szValue);
        return -1;
    }
    *pnBus = atoi(pBefore + 1);
    *pnDevNum = atoi(pLast + 1);
    return 0;
}
