// Bus and device number of a USB device: the last two '/'-separated
// components of its value in "/tmp/usbtab".
#include <syslog.h>

#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_usb_int.h"

int QORVUSBIGetNumByName(const char *szName, int *pnBus, int *pnDevNum)
{
    if (!szName || !pnBus || !pnDevNum) {
        syslog(LOG_ERR, "%s(%d): parameter error", "QORVUSBIGetNumByName", __LINE__);
        return -1;
    }
    char szValue[256] = {};
    if (QLIBCFileGetKeyValue(QORV_USB_TAB, szName, szValue, sizeof(szValue), 0) <= 0) {
        syslog(LOG_ERR, "%s(%d): fail to get the value for key [%s]", "QORVUSBIGetNumByName", __LINE__, szName);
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
        syslog(LOG_ERR, "%s(%d): format error, szValue = [%s]", "QORVUSBIGetNumByName", __LINE__, szValue);
        return -1;
    }
    *pnBus = atoi(pBefore + 1);
    *pnDevNum = atoi(pLast + 1);
    return 0;
}
