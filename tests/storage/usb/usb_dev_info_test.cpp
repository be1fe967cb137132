// Records of USB devices from the kernel's device list, names from the USB
// id map (the real usb.ids), and the card-reader test.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "fixture.h"
#include "fixture_usb.h"
#include "qlib_err.h"
#include "qorv_usb.h"

namespace
{

// One root hub block in the kernel's device list format, on bus 1 as device 1. It has its own
// manufacturer and product strings and one hub interface, and the blank line ends the block.
const std::string kRootHub = "T:  Bus=01 Lev=00 Prnt=00 Port=00 Cnt=00 Dev#=  1 Spd=480  MxCh= 4\n"
                             "P:  Vendor=1d6b ProdID=0002 Rev= 5.10\n"
                             "S:  Manufacturer=Linux 5.10 ehci_hcd\n"
                             "S:  Product=EHCI Host Controller\n"
                             "S:  SerialNumber=0000:00:1d.0\n"
                             "C:* #Ifs= 1 Cfg#= 1 Atr=e0 MxPwr=  0mA\n"
                             "I:* If#= 0 Alt= 0 #EPs= 1 Cls=09(hub  ) Sub=00 Prot=00 Driver=hub\n\n";

// The record is filled with a non-zero byte pattern first, so a field the parser never sets shows
// up instead of passing as zero. The disk name given is always "sdq".
USB_DEV_INFO Parse(int bus, int devNum, int expected = 0)
{
    USB_DEV_INFO info;
    memset(&info, 0x5A, sizeof(info));
    EXPECT_EQ(USBDevProcParse("sdq", &info, bus, devNum), expected) << "bus " << bus << " device " << devNum;
    return info;
}

} // namespace

TEST(UsbDevProcParse, FillsTheRecordOfTheWantedDevice)
{
    fixture::UsbIdMap();
    fixture::UsbDevice d;
    d.devNum = 3;
    d.port = 2;
    d.speed = "12";
    d.manufacturer = "Own Maker";
    d.productName = "Own Product";
    d.serial = "4C530001";
    d.interfaces = 1;
    fixture::UsbProcDevices(kRootHub + fixture::UsbDeviceBlock(d));
    // Fields that d leaves unset, such as class, vendor and product, come from the block the
    // fixture writes. The names then come from the id map, which overrides the device's own "Own
    // Maker" and "Own Product".
    USB_DEV_INFO info = Parse(1, 3);
    EXPECT_EQ(info.nKind, QORV_USB_KIND_DISK);
    EXPECT_EQ(info.nBus, 1);
    EXPECT_EQ(info.nLevel, 1);
    EXPECT_EQ(info.nDevNum, 3);
    EXPECT_EQ(info.nPort, 2);
    EXPECT_EQ(info.nSpeed, 12);
    EXPECT_EQ(info.nClass, 8);
    EXPECT_EQ(info.nSubClass, 6);
    EXPECT_EQ(info.nVendorId, 0x0781);
    EXPECT_EQ(info.nProductId, 0x5567);
    EXPECT_EQ(info.nInterfaces, 1);
    EXPECT_STREQ(info.szDriver, "usb-storage");
    // usb.ids: "0781  SanDisk Corp." and "\t5567  Cruzer Blade"
    EXPECT_STREQ(info.szManufacturer, "SanDisk Corp.");
    EXPECT_STREQ(info.szProduct, "Cruzer Blade");
    EXPECT_STREQ(info.szSerial, "4C530001");
    // The id joins vendor, product and serial with ':': 4 + 1 + 4 + 1 + 8 = 18 characters here.
    EXPECT_STREQ(info.szId, "0781:5567:4C530001");

    // A serial as long as the record takes leaves no room for the whole
    // id: it stays empty, never cut to what another device's id may be.
    d.serial = std::string(127, 'S');
    // With a 127-character serial, the id would need 4 + 1 + 4 + 1 + 127 = 137 characters. The
    // serial on its own is still kept whole.
    fixture::UsbProcDevices(kRootHub + fixture::UsbDeviceBlock(d));
    info = Parse(1, 3);
    EXPECT_EQ(std::string(info.szSerial), d.serial);
    EXPECT_STREQ(info.szId, "");

    // The kernel's own root hub keeps its own names.
    info = Parse(1, 1);
    // The root hub's vendor is found in the map, but its look-up writes no names (see
    // ReadsTheRealIdMap), so the block's own strings stand. Class 9 comes from the hub interface
    // line.
    EXPECT_STREQ(info.szManufacturer, "Linux 5.10 ehci_hcd");
    EXPECT_STREQ(info.szProduct, "EHCI Host Controller");
    EXPECT_EQ(info.nClass, 9);
}

TEST(UsbDevProcParse, WantedDeviceLastWithoutInterfaceHasClassZero)
{
    fixture::UsbIdMap();
    fixture::UsbDevice d;
    d.devNum = 5;
    // A class of -1 leaves the block without an interface line. Class, subclass and driver then
    // have no source, and must come out zero and empty rather than as the fill pattern.
    d.cls = -1;
    d.serial = "S5";
    fixture::UsbProcDevices(kRootHub + fixture::UsbDeviceBlock(d));
    USB_DEV_INFO info = Parse(1, 5);
    EXPECT_EQ(info.nClass, 0);
    EXPECT_EQ(info.nSubClass, 0);
    EXPECT_STREQ(info.szDriver, "");
    EXPECT_STREQ(info.szSerial, "S5");

    // Not last either: the next device's line ends it just the same.
    fixture::UsbDevice later;
    later.devNum = 6;
    fixture::UsbProcDevices(kRootHub + fixture::UsbDeviceBlock(d) + fixture::UsbDeviceBlock(later));
    info = Parse(1, 5);
    EXPECT_EQ(info.nClass, 0);
    // Device 6's block starts right after device 5's, and none of its fields may spill into device
    // 5's record.
    EXPECT_EQ(info.nDevNum, 5);
    // A device that is not listed.
    Parse(1, 9, -1);
    // Device 5 exists only on bus 1, so asking on bus 2 fails: both numbers must match.
    Parse(2, 5, -1);
}

TEST(UsbDevProcParse, EarlierSerialNeverReachesALaterDevice)
{
    fixture::UsbIdMap();
    fixture::UsbDevice first, second, third;
    first.devNum = 2;
    first.serial = "FIRST";
    second.devNum = 3;
    second.serial = "";
    second.cls = -1; // no interface line: nothing of it is reset by one
    third.devNum = 4;
    third.serial = "";
    fixture::UsbProcDevices(kRootHub + fixture::UsbDeviceBlock(first) + fixture::UsbDeviceBlock(second) +
                            fixture::UsbDeviceBlock(third));
    // Devices 3 and 4 both follow FIRST's block with empty serials. Any serial carried over from
    // FIRST must be cleared at each new device, whether or not that device has an interface line.
    for (int devNum : {3, 4}) {
        USB_DEV_INFO info = Parse(1, devNum);
        EXPECT_STREQ(info.szSerial, "") << "device " << devNum;
        EXPECT_STREQ(info.szId, "") << "device " << devNum;
    }
}

TEST(UsbDevProcParse, VendorInTheMapWithoutTheProductKeepsItsOwnProduct)
{
    // A small map with a comment line, a blank line and a second vendor. 0781 is listed, but only
    // with product 0001, not the device's own product.
    fixture::UsbIdMap("# ids\n0781  Map Vendor\n\t0001  Map Product One\n\n1234  Other\n");
    fixture::UsbDevice d;
    d.productName = "Own Product";
    d.manufacturer = "Own Maker";
    fixture::UsbProcDevices(fixture::UsbDeviceBlock(d));
    // There is no root hub block here. Bus 1, device 2 are the numbers the fixture's block carries
    // when d sets neither.
    USB_DEV_INFO info = Parse(1, 2);
    EXPECT_STREQ(info.szManufacturer, "Map Vendor");
    EXPECT_STREQ(info.szProduct, "Own Product");
}

TEST(UsbDevLookup, ReadsTheRealIdMap)
{
    fixture::UsbIdMap();
    struct Case {
        long vendor, product;
        int result;
        const char *vendorName, *productName;
    } cases[] = {
        {0x046d, 0xc52b, 0, "Logitech, Inc.", "Unifying Receiver"},
        {0x0781, 0x5567, 0, "SanDisk Corp.", "Cruzer Blade"},
        {0x0781, 0xfffe, 0, "SanDisk Corp.", "(kept)"}, // product not listed
        {0xfff0, 0x0001, -1, "(kept)", "(kept)"},       // vendor not listed
        {0x1d6b, 0x0002, 0, "(kept)", "(kept)"},        // the kernel's root hubs
    };
    for (const Case &c : cases) {
        // Both buffers start as "(kept)", so a name the call does not write is seen unchanged.
        char szVendor[128] = "(kept)", szProduct[128] = "(kept)";
        // The result is 0 whenever the vendor is listed, even if the product is not, and -1 when
        // the vendor is missing. The root hub vendor 1d6b returns 0 yet writes neither name.
        EXPECT_EQ(QORVUSBDevLookup(c.vendor, szVendor, sizeof(szVendor), c.product, szProduct, sizeof(szProduct)),
                  c.result)
            << std::hex << c.vendor << ":" << c.product;
        EXPECT_STREQ(szVendor, c.vendorName);
        EXPECT_STREQ(szProduct, c.productName);
    }
}

TEST(UsbDevLookup, ShortBuffersMissingMapAndBadArguments)
{
    // The vendor id is written in capitals and must still match 0xabcd.
    fixture::UsbIdMap("ABCD  A Vendor With A Long Name\n\t00ef  Product\n");
    char szVendor[8], szProduct[4];
    // Names are cut to fit their buffers: 8 bytes hold "A Vendo" plus its NUL, and 4 bytes hold
    // "Pro".
    EXPECT_EQ(QORVUSBDevLookup(0xabcd, szVendor, sizeof(szVendor), 0xef, szProduct, sizeof(szProduct)), 0);
    EXPECT_STREQ(szVendor, "A Vendo");
    EXPECT_STREQ(szProduct, "Pro");
    // the end of the map while looking for the product
    EXPECT_EQ(QORVUSBDevLookup(0xabcd, szVendor, sizeof(szVendor), 0x1, szProduct, sizeof(szProduct)), -1);
    // Running off the end of the map while still looking for a product returns -1. This differs
    // from 0781:fffe in the real map, which returns 0. A null vendor buffer is also refused.
    EXPECT_EQ(QORVUSBDevLookup(0xabcd, nullptr, 8, 0x1, szProduct, sizeof(szProduct)), -1);
    // A negative vendor buffer size is refused too.
    EXPECT_EQ(QORVUSBDevLookup(0xabcd, szVendor, -1, 0x1, szProduct, sizeof(szProduct)), -1);
    fixture::RemoveTree("/usr/qorv/etc.defaults/usb.map");
    // With the map file removed, the look-up fails with ERR_OPEN.
    EXPECT_EQ(QORVUSBDevLookup(0xabcd, szVendor, sizeof(szVendor), 0xef, szProduct, sizeof(szProduct)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
}

TEST(UsbDevGetInfo, FindsTheDeviceThroughTheTable)
{
    fixture::UsbIdMap();
    fixture::AddDisk(fixture::UsbDisk("sdq"));
    fixture::UsbDevice d;
    d.bus = 2;
    d.devNum = 7;
    fixture::UsbProcDevices(kRootHub + fixture::UsbDeviceBlock(d));
    fixture::WriteFile("/tmp/usbtab", "sdq=/devices/pci0000:00/usb2/2-1/2/7\nlp0=nothing\n");
    int bus = 0, devNum = 0;
    // Bus 2 and device 7 are read out of the path that sdq maps to. GetInfo then parses that
    // device's block from the kernel's list and names it from the id map.
    EXPECT_EQ(QORVUSBIGetNumByName("sdq", &bus, &devNum), 0);
    EXPECT_EQ(bus, 2);
    EXPECT_EQ(devNum, 7);
    USB_DEV_INFO info;
    ASSERT_EQ(QORVUSBDevGetInfo("sdq", &info), 0);
    EXPECT_EQ(info.nBus, 2);
    EXPECT_EQ(info.nDevNum, 7);
    EXPECT_STREQ(info.szProduct, "Cruzer Blade");

    // A value that is not such a path logs a format error, and a name missing from the table logs
    // a failed look-up; both return -1.
    EXPECT_EQ(QORVUSBIGetNumByName("lp0", &bus, &devNum), -1);
    EXPECT_TRUE(fixture::SyslogHas("format error, szValue = [nothing]"));
    EXPECT_EQ(QORVUSBIGetNumByName("sdz", &bus, &devNum), -1);
    EXPECT_TRUE(fixture::SyslogHas("fail to get the value for key [sdz]"));
    // GetInfo reports a name it cannot resolve, or no name at all, as ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVUSBDevGetInfo("sdz", &info), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORVUSBDevGetInfo(nullptr, &info), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);

    // A card reader without a card.
    fixture::ArmFault("/dev/sdq", "open", 0, ENOMEDIUM);
    // Opening /dev/sdq is made to fail with ENOMEDIUM. GetInfo then fails even though both the
    // table and the device list hold the device.
    EXPECT_EQ(QORVUSBDevGetInfo("sdq", &info), -1);
}

TEST(UsbIsCardReader, MatchesTheReaderDeviceOnly)
{
    // The two disks differ only in their SCSI host, 1 and 10. The file names the reader by its
    // host's device path.
    fixture::Disk reader = fixture::UsbDisk("sdu");
    reader.host = 1;
    fixture::Disk other = fixture::UsbDisk("sdv");
    other.host = 10;
    fixture::AddDisk(reader);
    fixture::AddDisk(other);
    const std::string readerDevice = "/devices/platform/usb-storage/host1";
    struct Case {
        std::string file;
        int sdu, sdv;
    } cases[] = {
        {readerDevice + "\n", 1, 0},
        {readerDevice, 1, 0}, // last line without a line feed
        {"/devices/platform/usb-storage/host10\n", 0, 1},
        {"\n", 0, 0},
        {"", 0, 0},
    };
    for (const Case &c : cases) {
        fixture::WriteFile("/tmp/cardreader", c.file);
        // A path ending in host10 marks only sdv: sdu's host1 is a prefix of that path and must
        // still not match. An empty line or an empty file marks neither disk.
        EXPECT_EQ(QORVUSBIsCardReader("sdu"), c.sdu) << "[" << c.file << "]";
        EXPECT_EQ(QORVUSBIsCardReader("sdv"), c.sdv) << "[" << c.file << "]";
    }
    // A disk that was never added is not a card reader, and neither is any disk once the file is
    // gone.
    EXPECT_EQ(QORVUSBIsCardReader("sdw"), 0);
    fixture::RemoveTree("/tmp/cardreader");
    EXPECT_EQ(QORVUSBIsCardReader("sdu"), 0);
}
