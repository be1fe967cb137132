// USB and external disks for the storage tests (tests/support/fixture_usb.cpp):
// the kernel's USB device list, the USB id map and the hot-plug tables.
#pragma once

#include <string>

namespace fixture
{

// "/proc/bus/usb/devices" holding `text`: a folder of the fixture is bound
// over "/proc/bus" once, later calls rewrite the file in place.
void UsbProcDevices(const std::string &text);
// The public usb.ids map of this machine at "/usr/qorv/etc.defaults/usb.map",
// or `text` in its place when given.
void UsbIdMap(const std::string &text = "");
// The "T:".."I:" block of one device as the kernel prints it; a class of
// -1 leaves the interface line out. Serial, manufacturer and product lines
// only when not empty.
struct UsbDevice {
    int bus = 1, level = 1, port = 0, devNum = 2;
    std::string speed = "480";
    int vendor = 0x0781, product = 0x5567;
    int interfaces = 1;
    std::string manufacturer, productName, serial;
    int cls = 8, subClass = 6;
    std::string driver = "usb-storage";
};
std::string UsbDeviceBlock(const UsbDevice &device);

} // namespace fixture

namespace fixture
{

// An external disk stand-in "/dev/<name>" (a USB disk without ATA) with its
// display number: "<name>=<guid>" in "/tmp/usbguidtab" or
// "/tmp/esataguidtab" and "<number>=<guid>" in the number map of its kind.
void ExternalDisk(const std::string &name, bool usb, int number, const std::string &guid,
                  unsigned long long sizeBytes = 64ULL << 20);
// A mount as the hot-plug handling makes it: a tmpfs whose source is
// `source` ("/dev/sdq1"), so "/proc/mounts" shows the disk's partition.
void MountExternal(const std::string &source, const std::string &path, unsigned sizeMiB = 4,
                   const std::string &options = "");
// Writes sector 0 of a disk with the DOS signature and a first partition of
// `type` from `start`; `mark` writes the backup mark into sector 16064.
void BackupDiskLayout(const std::string &name, unsigned char type, unsigned start, bool mark);

} // namespace fixture
