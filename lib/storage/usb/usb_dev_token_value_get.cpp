// The value of a key in a split line of the kernel's USB device list: the
// item that follows the key.
#include <cstring>

#include "qorv_usb.h"

const char *USBDevTokenValueGet(PQLIBSZLIST psl, const char *szKey)
{
    if (!psl || !szKey) {
        return nullptr;
    }
    for (int i = 0; i + 1 < static_cast<int>(psl->nItem); ++i) {
        const char *szItem = QLIBCSzListGet(psl, i);
        if (szItem && strcmp(szItem, szKey) == 0) {
            return QLIBCSzListGet(psl, i + 1);
        }
    }
    return nullptr;
}
