// Reads the folder key of a copy kind.
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_usbcopy.h"
#include "qorv_usbcopy_int.h"

int USBCopyDestFolderKeyGet(int iKind, char *szBuf, int cbBuf)
{
    const USBCOPYKEYS *keys = USBCopyIKeys(iKind);
    if (!keys) {
        return -1;
    }
    return QLIBCFileGetKeyValue(QLIB_INFO_FILE, keys->szFolder, szBuf, cbBuf, 0);
}
