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
