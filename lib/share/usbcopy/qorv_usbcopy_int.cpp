/*
 * Maps a copy kind to its three key names, and reads keys of the device-attach file. The file is
 * opened with QLIBCFdOpenOwn, and its values are read through that same descriptor.
 */
#include "qorv_usbcopy_int.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_file.h"
#include "qorv_usbcopy.h"

// Both key sets are static, so a returned pointer stays valid. Any kind but USB or SD gives null.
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

int USBCopyIApplyingGet(const char *szKey, char *szBuf, int cbBuf)
{
    FdGuard fd(QLIBCFdOpenOwn(QORV_USBCOPY_APPLYING_FILE, O_RDONLY, 0));
    // Any open failure reads as 0, meaning no device. Only failures other than a missing file are
    // logged.
    if (fd.fd < 0) {
        if (errno != ENOENT) {
            QLIB_LOGERR("%s refused (errno %d): not a file of root's", QORV_USBCOPY_APPLYING_FILE, errno);
        }
        return 0;
    }
    // The reader takes a path: the descriptor's own, which names the file
    // just checked whatever happens to the name meanwhile.
    std::string self = "/proc/self/fd/" + std::to_string(fd.fd);
    // The FdGuard keeps the descriptor open until this read returns, so the /proc path stays
    // valid.
    return QLIBCFileGetKeyValue(self.c_str(), szKey, szBuf, cbBuf, 0);
}
