// Vendor and product names from the USB id map (the public usb.ids text).
// The root hubs of the kernel itself are never looked up.
#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_usb_int.h"

int QORVUSBDevLookup(long lVendorId, char *szVendor, int cbVendor, long lProductId, char *szProduct, int cbProduct)
{
    if (!szVendor || !szProduct || cbVendor < 0 || cbProduct < 0) {
        return -1;
    }
    if (lVendorId == 0x1d6b) {
        return 0;
    }
    FILE *fp = fopen(QORV_USB_MAP, "re");
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    int ret = qorvusb::LookupStream(fp, lVendorId, szVendor, cbVendor, lProductId, szProduct, cbProduct);
    (void)fclose(fp);
    return ret;
}
