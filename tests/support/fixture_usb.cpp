// USB device list and id map of the fixture.
#include "fixture_usb.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "fixture.h"

namespace fixture
{

namespace
{

// Aborts instead of throwing, so no caller can catch the refusal and go on to write, bind or
// overwrite appliance paths outside the sandbox.
void RequireSandboxForUsb()
{
    if (!InSandbox()) {
        fprintf(stderr, "fixture: refusing to touch appliance paths outside the sandbox\n");
        abort();
    }
}

} // namespace

void UsbProcDevices(const std::string &text)
{
    RequireSandboxForUsb();
    // Kept across calls in this process: the bind over "/proc/bus" is made at most once, and later
    // calls only rewrite the file beneath it.
    static bool bound = false;
    const std::string folder = "/run/fixture/procbus";
    MakeDirs(folder + "/usb");
    // In place, so the bound folder shows the new text.
    std::string path = folder + "/usb/devices";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A write shorter than the text is treated like a failed open and raises with errno's text.
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write " + path + ": " + strerror(errno));
    }
    close(fd);
    // If the mount fails, bound stays false, so the next call tries the bind again.
    if (!bound) {
        if (mount(folder.c_str(), "/proc/bus", nullptr, MS_BIND, nullptr) != 0) {
            throw std::runtime_error("cannot bind " + folder + " over /proc/bus: " + strerror(errno));
        }
        bound = true;
    }
}

void UsbIdMap(const std::string &text)
{
    RequireSandboxForUsb();
    // An empty text copies the machine's usb.ids instead, so the default argument installs the
    // real id list and an empty map cannot be installed.
    WriteFile("/usr/qorv/etc.defaults/usb.map", text.empty() ? ReadFile("/usr/share/misc/usb.ids") : text);
}

std::string UsbDeviceBlock(const UsbDevice &d)
{
    char line[512];
    std::string text;
    // Fields are fixed-width columns: bus 1, level 1, port 0 and device 2 print as "Bus=01 Lev=01
    // ... Port=00 ... Dev#=  2", and speed "480" is left-aligned in four characters.
    snprintf(line, sizeof(line), "T:  Bus=%02d Lev=%02d Prnt=01 Port=%02d Cnt=01 Dev#=%3d Spd=%-4s MxCh= 0\n", d.bus,
             d.level, d.port, d.devNum, d.speed.c_str());
    text += line;
    text += "D:  Ver= 2.00 Cls=00(>ifc ) Sub=00 Prot=00 MxPS=64 #Cfgs=  1\n";
    // Vendor and product print as four lowercase hex digits, so the defaults 0x0781 and 0x5567
    // give "Vendor=0781 ProdID=5567".
    snprintf(line, sizeof(line), "P:  Vendor=%04x ProdID=%04x Rev= 1.00\n", d.vendor, d.product);
    text += line;
    if (!d.manufacturer.empty()) {
        text += "S:  Manufacturer=" + d.manufacturer + "\n";
    }
    if (!d.productName.empty()) {
        text += "S:  Product=" + d.productName + "\n";
    }
    if (!d.serial.empty()) {
        text += "S:  SerialNumber=" + d.serial + "\n";
    }
    snprintf(line, sizeof(line), "C:* #Ifs=%2d Cfg#= 1 Atr=80 MxPwr=200mA\n", d.interfaces);
    text += line;
    // A negative class drops both the interface line and its endpoint line, leaving a
    // configuration with no interface listed.
    if (d.cls >= 0) {
        snprintf(line, sizeof(line), "I:* If#= 0 Alt= 0 #EPs= 2 Cls=%02x(stor.) Sub=%02x Prot=50 Driver=%s\n", d.cls,
                 d.subClass, d.driver.c_str());
        text += line;
        text += "E:  Ad=81(I) Atr=02(Bulk) MxPS= 512 Ivl=0ms\n";
    }
    // Ends each block with an empty line, so blocks joined into one text stay apart.
    text += "\n";
    return text;
}

} // namespace fixture

namespace fixture
{

void ExternalDisk(const std::string &name, bool usb, int number, const std::string &guid, unsigned long long sizeBytes)
{
    RequireSandboxForUsb();
    Disk disk = UsbDisk(name);
    disk.sizeBytes = sizeBytes;
    AddDisk(disk);
    // The kind chooses the pair of files: USB disks go to the usb table and number map, the rest
    // to the eSATA ones.
    std::string tab = usb ? "/tmp/usbguidtab" : "/tmp/esataguidtab";
    std::string map = usb ? "/usr/qorv/etc/usbno_guid.map" : "/usr/qorv/etc/esatano_guid.map";
    // Missing files count as empty, and lines are appended with no check for an existing name or
    // number, so two calls with one name leave two entries.
    std::string tabText = Exists(tab) ? ReadFile(tab) : "";
    std::string mapText = Exists(map) ? ReadFile(map) : "";
    WriteFile(tab, tabText + name + "=" + guid + "\n");
    WriteFile(map, mapText + std::to_string(number) + "=" + guid + "\n");
}

void MountExternal(const std::string &source, const std::string &path, unsigned sizeMiB, const std::string &options)
{
    RequireSandboxForUsb();
    MakeDirs(path);
    // For example sizeMiB 4 and options "ro" give "size=4m,ro", while empty options give just
    // "size=4m".
    std::string data = "size=" + std::to_string(sizeMiB) + "m" + (options.empty() ? "" : "," + options);
    // For tmpfs the source is only a label, so it shows in the mount table as given without a
    // device of that name having to exist.
    if (mount(source.c_str(), path.c_str(), "tmpfs", 0, data.c_str()) != 0) {
        throw std::runtime_error("cannot mount " + source + " at " + path + ": " + strerror(errno));
    }
}

void BackupDiskLayout(const std::string &name, unsigned char type, unsigned start, bool mark)
{
    RequireSandboxForUsb();
    std::string dev = "/dev/" + name;
    int fd = open(dev.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + dev + ": " + strerror(errno));
    }
    // Starts from an all-zero sector, so any other partition entries on the disk are wiped; the
    // type goes at offset 450, the type byte of the first partition entry, which starts at 446.
    std::string sector(512, '\0');
    sector[446 + 4] = static_cast<char>(type);
    for (int i = 0; i < 4; ++i) {
        // The start is stored little-endian in bytes 454 to 457; for example start 63 (0x3F) gives
        // 3F 00 00 00.
        sector[454 + i] = static_cast<char>((start >> (8 * i)) & 0xFF);
    }
    sector[510] = '\x55';
    sector[511] = '\xAA';
    // Without mark this sector is still written, as zeros, so an earlier mark is cleared.
    std::string markSector(512, '\0');
    if (mark) {
        markSector.replace(0, 16, std::string("U6S5B4B3K2P1M0G") + '\0');
    }
    // The mark sector is at byte offset 16064 * 512, computed as long long; the second write is
    // skipped when the first fails.
    bool ok = pwrite(fd, sector.data(), 512, 0) == 512 && pwrite(fd, markSector.data(), 512, 16064LL * 512) == 512;
    close(fd);
    if (!ok) {
        throw std::runtime_error("cannot write the sectors of " + dev);
    }
}

} // namespace fixture
