// The record of one USB device: its bus position from "/tmp/usbtab", its
// details from the kernel's device list.
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform.h"
#include "qlib_err.h"
#include "qorv_usb_int.h"

int QORVUSBDevGetInfo(const char *szName, USB_DEV_INFO *pInfo)
{
    if (!szName || !pInfo) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // A card reader without a card has a node that refuses to open; any
    // other failure to open says nothing about the USB device itself.
    std::string szDev = std::string("/dev/") + szName;
    int fd = PLATOpenDevice(szDev.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
    } else if (errno == ENOMEDIUM) {
        return -1;
    }
    int nBus = 0, nDevNum = 0;
    if (QORVUSBIGetNumByName(szName, &nBus, &nDevNum) != 0) {
        QLIB_LOGERR("get devnum & busnum for [%s]", szName);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return USBDevProcParse(szName, pInfo, nBus, nDevNum);
}
