// USB and external SATA devices: the device tables the hot-plug handling
// keeps ("/tmp/usbtab", "/tmp/satatab"), the kernel's USB device list, the
// USB id map and the built-in card reader.
#pragma once

#include <cstddef>

#include "qlib_szlist.h"

// Kinds of a device-table listing (QORVUSBDevEnum), one bit each.
enum : int {
    QORV_USB_KIND_OTHER = 1,
    QORV_USB_KIND_DISK = 2,    // "sd..." or "usb..." in "/tmp/usbtab"
    QORV_USB_KIND_PRINTER = 4, // "lp..." in "/tmp/usbtab"
    QORV_USB_KIND_IP = 8,      // "ip..." in "/tmp/usbtab", only when asked for
    QORV_USB_KIND_SATA = 0x10, // "sd..." in "/tmp/satatab"
};

struct USB_DEV_INFO {
    int nKind;       // one of the kinds above (1 for any other name)
    int nBus;        // "Bus"
    int nLevel;      // "Lev"
    int nDevNum;     // "Dev#"
    int nSpeed;      // "Spd" in Mbit/s, integer part
    int nClass;      // "Cls" of the first interface; 0 without one
    int nSubClass;   // "Sub" of the first interface; 0 without one
    int nPort;       // "Port"
    int nVendorId;   // "Vendor"
    int nProductId;  // "ProdID"
    int nInterfaces; // "#Ifs"
    char szDriver[128];
    char szManufacturer[128]; // the id map's vendor name, else the device's own
    char szProduct[128];      // the id map's product name, else the device's own
    char szSerial[128];
    char szId[128]; // "vendor:product:serial", empty unless all three are known
};

// Lists the device names of the kinds asked for into buf: an array of
// pointers from its start, the names packed from its end downwards. Each
// name costs its length + 1 + sizeof(char *) bytes; *pcbNeeded gets the
// total. A null buf with size 0 only counts. The number of names, or -1.
int QORVUSBDevEnum(int kinds, char *buf, int cbBuf, int *pcbNeeded);
// The record of one USB device from the kernel's device list. 0 or -1.
int QORVUSBDevGetInfo(const char *szName, USB_DEV_INFO *pInfo);
// Bus and device number of a device from "/tmp/usbtab". 0 or -1.
int QORVUSBIGetNumByName(const char *szName, int *pnBus, int *pnDevNum);
// Fills pInfo from "/proc/bus/usb/devices" for the device at (bus,
// device number). 0 or -1.
int USBDevProcParse(const char *szName, USB_DEV_INFO *pInfo, int nBus, int nDevNum);
// The item after the first item equal to szKey, or null.
const char *USBDevTokenValueGet(PQLIBSZLIST psl, const char *szKey);
// Vendor and product names of the USB id map. 0 when the vendor is listed
// (the product name only when that is listed too), else -1.
int QORVUSBDevLookup(long lVendorId, char *szVendor, int cbVendor, long lProductId, char *szProduct,
                     int cbProduct);
// 1 when the disk is the built-in card reader, else 0.
int QORVUSBIsCardReader(const char *szDisk);
