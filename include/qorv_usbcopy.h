// The destination share of the USB-copy (kind 1) and SD-card-copy (kind 2)
// functions: kept in "/etc/qorvinfo.conf", "public" by default when that
// share exists, and followed by a signal to the system event daemon that
// carries out the copies (10: the device's data fits the share, 12: it does
// not, or no destination).
#pragma once

#include <cstdint>

#include "qorv_share.h"

enum : int {
    QORV_USBCOPY_KIND_USB = 1,
    QORV_USBCOPY_KIND_SD = 2,
};

#define QORV_USBCOPY_APPLYING_FILE "/tmp/usbdiskapplying"
#define QORV_DAZEV_PID_FILE "/var/run/dazev.pid"
#define QORV_USBCOPY_DEFAULT_SHARE "public"

// Makes the share (none: no destination) the destination of the kind under
// the info lock, then tells the event daemon whether the attached device's
// data fits. 0, or -1 (bad kind, lock, write).
int USBCopySetDestFolder(int iKind, const QORVSHARE *pShare);
// The folder key of the kind: the value length plus 1, 0 absent, -1.
int USBCopyDestFolderKeyGet(int iKind, char *szBuf, int cbBuf);
// The destination, pointed at the default first when it names no share. 0
// or -1.
int USBCopyGetDestFolder(int iKind, char *szBuf, int cbBuf);
// After the share szDeleted was deleted: 1 the destination was reset, 0 it
// named another share, -1.
int USBCopyResetShareFolder(int iKind, const char *szCurrent, const char *szDeleted);
// Points the destination at "public" when that share exists, else clears
// it. 0 or -1.
int USBCopySetUsbCopyFolderToDefault(int iKind);
// 1 with the default share's name in szBuf, 0 when it does not exist, -1.
int CheckUsbDefaultFolderExist(int iKind, char *szBuf, int cbBuf);
// Sends signal 10 or 12 to the event daemon when the model has USB or SD
// copy. 0 sent, -1 not.
int USBCopyNotifyDaemon(int iSignal);
