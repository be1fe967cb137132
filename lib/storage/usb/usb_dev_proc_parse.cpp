// Reads the record of one USB device from the kernel's device list
// "/proc/bus/usb/devices".
#include "qlib_err.h"
#include "qorv_usb_int.h"

int USBDevProcParse(const char *szName, USB_DEV_INFO *pInfo, int nBus, int nDevNum)
{
    if (!szName || !pInfo) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FILE *fp = fopen(QORV_USB_PROC_DEVICES, "re");
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    int ret = qorvusb::ProcParseStream(fp, szName, pInfo, nBus, nDevNum);
    (void)fclose(fp);
    return ret;
}
