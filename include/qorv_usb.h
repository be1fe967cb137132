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
int QORVUSBDevLookup(long lVendorId, char *szVendor, int cbVendor, long lProductId, char *szProduct, int cbProduct);
// 1 when the disk is the built-in card reader, else 0.
int QORVUSBIsCardReader(const char *szDisk);

// ---- External disks: mounted partitions and their shares ----

enum : int {
    QORV_EXT_VOL_GOOD = 0,
    QORV_EXT_VOL_CORRUPT = 1,    // the mount options say "corrupt"
    QORV_EXT_VOL_UNREADABLE = 2, // the disk or its file system cannot be read
    QORV_EXT_DISK_MAX_PARTS = 512,
};

// One mounted volume of an external disk.
struct EXT_VOL_INFO {
    unsigned long long ullTotalMB;
    unsigned long long ullUsedMB;
    int nStatus;
    char szShareName[128];
    char szSharePath[128];
    char szFsType[64];
    char szDispName[64]; // "USB Disk 2", "USB Disk 2 Partition 1", "SD Card 1", "External SATA Disk1"
    char szMountPath[128];
    int blMounted; // set in PART_VOL_INFO entries only
};

struct PART_VOL_INFO {
    int nPart; // partition number; -1 for the whole disk
    EXT_VOL_INFO stVol;
};

// One external disk, zeroed at the start of each call.
struct DISK_VOL_INFO {
    unsigned long long ullTotalMB; // 512-byte sectors / 2048
    unsigned long long ullUsedMB;  // always 0
    int nStatus;                   // 0 good, 2 the disk did not answer
    int blBackupDisk;
    int nParts;
    int nDispNum; // -1 when the disk has none
    char szName[64];
    char reserved1[256];
    char szFsName[64]; // file system of a backup disk without mounted partitions
    char reserved2[128];
    char *apszShareName[QORV_EXT_DISK_MAX_PARTS];
    PART_VOL_INFO aParts[QORV_EXT_DISK_MAX_PARTS];
};

// The record of an external disk with every mounted partition (blUsb 1 USB,
// 0 eSATA). 0 or -1.
int QORVVolumePartsInfoGetByDev(const char *szName, DISK_VOL_INFO *pDisk, int blUsb);
// The first mounted partition of a USB / eSATA disk. 0 or -1.
int QORVDiskUSBDevGetVolInfo(const char *szName, EXT_VOL_INFO *pVol);
int QORVSATAGetVolInfo(const char *szName, EXT_VOL_INFO *pVol);
// 1 when "/tmp/satatab" lists a device, else 0.
int QORVSATADevEnum();
// 0 when the disk (a "/dev/" path or a name) is a prepared backup disk,
// with the file-system id of its first partition in *pnFsId; else -1.
// pBuf is a 512-byte work buffer.
int QORVUSBBkpIsDevBkpDisk(const char *szDev, unsigned char *pBuf, int *pnFsId);
