// Internal pieces of the USB device family: the readers of the kernel's
// device list and of the id map from an open stream, shared by the public
// operations and the fuzz target.
#pragma once

#include <cstdio>

#include "qorv_usb.h"

#define QORV_USB_TAB "/tmp/usbtab"
#define QORV_SATA_TAB "/tmp/satatab"
#define QORV_USB_PROC_DEVICES "/proc/bus/usb/devices"
#define QORV_USB_MAP "/usr/qorv/etc.defaults/usb.map"
#define QORV_USB_CARDREADER "/tmp/cardreader"

namespace qorvusb {

// USBDevProcParse on an open device list. 0 or -1.
int ProcParseStream(FILE *fp, const char *szName, USB_DEV_INFO *pInfo, int nBus, int nDevNum);
// QORVUSBDevLookup on an open id map (arguments already checked). 0 or -1.
int LookupStream(FILE *fp, long lVendorId, char *szVendor, int cbVendor, long lProductId, char *szProduct,
                 int cbProduct);
// The kind of a device name by its prefix.
int KindOfName(const char *szName);

} // namespace qorvusb
