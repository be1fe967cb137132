// The keys of each copy kind.
#pragma once

struct USBCOPYKEYS {
    const char *szFolder; // key of "/etc/qorvinfo.conf"
    const char *szDev;    // keys of "/tmp/usbdiskapplying"
    const char *szPath;
};

// The keys of kind 1 or 2, else null.
const USBCOPYKEYS *USBCopyIKeys(int iKind);
