// The keys of each copy kind, and the reader of the file that names the
// device being attached.
#pragma once

struct USBCOPYKEYS {
    const char *szFolder; // key of "/etc/qorvinfo.conf"
    const char *szDev;    // keys of "/tmp/usbdiskapplying"
    const char *szPath;
};

// The keys of kind 1 or 2, else null.
const USBCOPYKEYS *USBCopyIKeys(int iKind);

// Reads a key of "/tmp/usbdiskapplying" as QLIBCFileGetKeyValue does, but
// only from a regular file of root's with one link: anything else at that
// name in "/tmp" (another user's file, a link, a FIFO that would stall the
// read) reads as no device, with a log line.
int USBCopyIApplyingGet(const char *szKey, char *szBuf, int cbBuf);
