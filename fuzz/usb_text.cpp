// Fuzz target for the readers of USB and external-disk text: the kernel's
// USB device list, the USB id map and the mount-table line rules. A record
// that is read holds terminated texts; a map look-up never writes past the
// sizes given; a mount line that parses has no blank in its fields.
//
// Input: one selector byte (0 device list, 1 id map, 2 mount line), then
// for the id map four bytes of vendor and product id, then the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../lib/storage/usb/qorv_usb_int.h"
#include "qorv_usb.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "usb_text: %s\n", what);
        abort();
    }
}

bool Terminated(const char *sz, size_t cb)
{
    return memchr(sz, '\0', cb) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    unsigned mode = data[0] % 3;
    ++data;
    --size;
    if (mode == 0) {
        std::string text(reinterpret_cast<const char *>(data), size);
        FILE *fp = fmemopen(text.data(), text.size() ? text.size() : 1, "r");
        if (!fp) {
            return 0;
        }
        USB_DEV_INFO info;
        memset(&info, 0x5A, sizeof(info));
        int ret = qorvusb::ProcParseStream(fp, "sdq", &info, 1, 2);
        fclose(fp);
        if (ret == 0) {
            Check(info.nBus == 1 && info.nDevNum == 2, "record of another device");
            Check(Terminated(info.szDriver, sizeof(info.szDriver)) &&
                      Terminated(info.szManufacturer, sizeof(info.szManufacturer)) &&
                      Terminated(info.szProduct, sizeof(info.szProduct)) &&
                      Terminated(info.szSerial, sizeof(info.szSerial)) && Terminated(info.szId, sizeof(info.szId)),
                  "unterminated text");
        }
    } else if (mode == 1) {
        if (size < 4) {
            return 0;
        }
        long vendor = data[0] << 8 | data[1];
        long product = data[2] << 8 | data[3];
        std::string text(reinterpret_cast<const char *>(data + 4), size - 4);
        FILE *fp = fmemopen(text.data(), text.size() ? text.size() : 1, "r");
        if (!fp) {
            return 0;
        }
        char vendorName[24 + 8], productName[16 + 8];
        memset(vendorName, 0x5A, sizeof(vendorName));
        memset(productName, 0x5A, sizeof(productName));
        vendorName[0] = productName[0] = '\0';
        qorvusb::LookupStream(fp, vendor, vendorName, 24, product, productName, 16);
        fclose(fp);
        Check(Terminated(vendorName, 24) && Terminated(productName, 16), "name not terminated within its size");
        Check(static_cast<unsigned char>(vendorName[24]) == 0x5A && static_cast<unsigned char>(productName[16]) == 0x5A,
              "written past the size given");
    } else {
        std::string line(reinterpret_cast<const char *>(data), size);
        line = line.substr(0, line.find('\0'));
        qorvusb::MountLine parsed;
        if (qorvusb::ParseMountLine(line.c_str(), &parsed)) {
            for (const std::string *field : {&parsed.device, &parsed.path, &parsed.type, &parsed.options}) {
                Check(!field->empty() && field->find_first_of(" \t\n") == std::string::npos, "field with a blank");
            }
            Check(parsed.type != "aufs", "aufs line counted");
            // A device of the disk ends in its path and digits only: held
            // as that end, since "/dev/sdq" found anywhere in the device
            // would take "/dev/sdqa1" for one of its partitions.
            const std::string &device = parsed.device;
            size_t cchDigits = device.size() - (device.find_last_not_of("0123456789") + 1);
            std::string head = device.substr(0, device.size() - cchDigits);
            std::string digits = device.substr(head.size());
            bool blModel = head.size() >= strlen("/dev/sdq") &&
                           head.compare(head.size() - strlen("/dev/sdq"), std::string::npos, "/dev/sdq") == 0;
            int part = -5;
            bool blOfDisk = qorvusb::MountIsOfDisk(parsed, "sdq", true, &part);
            Check(blOfDisk == blModel, "a mount told of the disk or another against the rule");
            if (blOfDisk) {
                Check(part == (digits.empty() || digits.size() > 9 ? -1 : atoi(digits.c_str())),
                      "the partition number is the digits after the disk");
            }
        }
    }
    return 0;
}
