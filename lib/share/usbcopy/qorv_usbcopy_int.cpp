#include "qorv_usbcopy_int.h"

#include "qorv_usbcopy.h"

const USBCOPYKEYS *USBCopyIKeys(int iKind)
{
    static const USBCOPYKEYS usb = {"usbcopyfolder", "usbcopydev", "usbcopypath"};
    static const USBCOPYKEYS sd = {"sdcopyfolder", "sdcopydev", "sdcopypath"};
    if (iKind == QORV_USBCOPY_KIND_USB) {
        return &usb;
    }
    if (iKind == QORV_USBCOPY_KIND_SD) {
        return &sd;
    }
    return nullptr;
}
