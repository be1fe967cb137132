// Disks emulated on stand-in image files.
//
// BLKGETSIZE64 answers the image file's size; the md requests of an array
// stand-in go to plat_md_emu.cpp. ATA commands are answered
// from the state folder of the whole disk (a partition's requests reach its
// disk, as in the kernel):
//   "controller"        "libata" (HDIO_DRIVE_CMD, HDIO_GET_IDENTITY),
//                       "mvSata" (the Marvell vendor SCSI command), or
//                       absent for a disk that speaks no ATA (USB)
//   "identify"          512-byte IDENTIFY page; a set top bit of word 0 makes
//                       a packet device, which aborts IDENTIFY DEVICE and
//                       answers IDENTIFY PACKET DEVICE (and the reverse)
//   "smart_values", "smart_thresholds", "smart_log<N>"   512-byte pages
//   "smart_enabled"     "0": SMART is off and every SMART read aborts until
//                       SMART ENABLE arrives ("1" when absent)
//   "power"             the count register of CHECK POWER MODE (0xff active,
//                       0 standby); every other command but STANDBY wakes it
//   "ata.log"           one line "CC SS FF NN" (command, sector number,
//                       feature, count in hex) per command received
// A command the disk does not know, or whose page is missing, is aborted
// (EIO). Faults armed for the ops "getsize", "get_identity", "smart_enable",
// "smart_disable", "smart_values", "smart_thresholds", "smart_log",
// "identify", "check_power", "idle", "standby" fail that request with the
// armed errno.
#include "plat_disk_emu.h"

#include <linux/fs.h>
#include <linux/hdreg.h>
#include <scsi/scsi_ioctl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "plat_emu.h"

namespace plat
{

namespace
{

constexpr size_t kSector = 512;

// ATA status and error registers after a command.
constexpr uint8_t kStatusReady = 0x50, kStatusError = 0x51, kErrorAbort = 0x04;

struct AtaCommand {
    uint8_t command;
    uint8_t sector;
    uint8_t feature;
    uint8_t count;
};

struct AtaAnswer {
    std::string data;  // one sector for a data-in command, else empty
    uint8_t nsect = 0; // the count register after a non-data command
};

bool StartsWith(const std::string &s, const char *prefix)
{
    return s.compare(0, strlen(prefix), prefix) == 0;
}

// "/dev/sdb3" -> "/dev/sdb": ATA requests on a partition go to its disk.
std::string WholeDisk(const std::string &szDevPath)
{
    std::string szName = szDevPath.substr(5);
    if (StartsWith(szName, "sd") || StartsWith(szName, "hd") || StartsWith(szName, "isd")) {
        size_t end = szName.find_last_not_of("0123456789");
        szName.resize(end == std::string::npos ? 0 : end + 1);
    }
    return "/dev/" + szName;
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

std::string Page(const std::string &szState, const std::string &name)
{
    std::string page = ReadText(szState + "/" + name);
    if (page.size() != kSector) {
        return "";
    }
    return page;
}

void SetPower(const std::string &szState, unsigned value)
{
    if (ReadNumber(szState + "/power", 0xFF) != value) {
        char szValue[16];
        (void)snprintf(szValue, sizeof(szValue), "0x%02x\n", value);
        WriteText(szState + "/power", szValue);
    }
}

// Runs one ATA command on the disk whose state lives in szState; 0 or the
// errno of the request. cbDataIn is what the host will take from the disk.
int AtaExecute(const std::string &szState, const AtaCommand &cmd, size_t cbDataIn, AtaAnswer &answer)
{
    char szLine[32];
    (void)snprintf(szLine, sizeof(szLine), "%02X %02X %02X %02X", cmd.command, cmd.sector, cmd.feature, cmd.count);
    AppendLine(szState + "/ata.log", szLine);

    std::string page;
    bool blDataIn = false;
    const char *op = nullptr;
    switch (cmd.command) {
    case 0xB0:
        switch (cmd.feature) {
        case 0xD8:
            op = "smart_enable";
            break;
        case 0xD9:
            op = "smart_disable";
            break;
        case 0xD0:
            op = "smart_values";
            page = "smart_values";
            break;
        case 0xD1:
            op = "smart_thresholds";
            page = "smart_thresholds";
            break;
        case 0xD5:
            op = "smart_log";
            page = "smart_log" + std::to_string(cmd.sector);
            break;
        default:
            return EIO;
        }
        blDataIn = !page.empty();
        break;
    case 0xEC:
    case 0xA1:
        op = "identify";
        page = "identify";
        blDataIn = true;
        break;
    case 0xE5:
        op = "check_power";
        break;
    case 0xE3:
        op = "idle";
        break;
    case 0xE0:
        op = "standby";
        break;
    default:
        return EIO;
    }
    if (int err = NextFault(szState, op)) {
        return err;
    }
    // The host's transfer must match what the command moves.
    if (blDataIn != (cbDataIn > 0) || (blDataIn && cbDataIn != kSector)) {
        return EIO;
    }
    if (cmd.command != 0xE5 && cmd.command != 0xE0) {
        SetPower(szState, 0xFF);
    }

    switch (cmd.command) {
    case 0xB0:
        if (cmd.feature == 0xD8 || cmd.feature == 0xD9) {
            return WriteText(szState + "/smart_enabled", cmd.feature == 0xD8 ? "1\n" : "0\n") ? 0 : EIO;
        }
        if (ReadNumber(szState + "/smart_enabled", 1) == 0) {
            return EIO;
        }
        answer.data = Page(szState, page);
        return answer.data.empty() ? EIO : 0;
    case 0xEC:
    case 0xA1: {
        answer.data = Page(szState, page);
        bool blPacket = !answer.data.empty() && (static_cast<uint8_t>(answer.data[1]) & 0x80) != 0;
        if (answer.data.empty() || blPacket != (cmd.command == 0xA1)) {
            answer.data.clear();
            return EIO;
        }
        return 0;
    }
    case 0xE5:
        answer.nsect = static_cast<uint8_t>(ReadNumber(szState + "/power", 0xFF));
        return 0;
    case 0xE0:
        SetPower(szState, 0x00);
        return 0;
    default:
        return 0;
    }
}

// HDIO_DRIVE_CMD: {command, sector number, feature, count} and then
// 512 bytes per count for a data-in command. Registers come back in the
// header after a non-data command or an error, as libata gives them.
int DriveCmd(const std::string &szState, void *arg)
{
    if (!arg) {
        return Fail(EINVAL);
    }
    auto *args = static_cast<unsigned char *>(arg);
    AtaCommand cmd{args[0], args[1], args[2], args[3]};
    AtaAnswer answer;
    int err = AtaExecute(szState, cmd, kSector * cmd.count, answer);
    if (err != 0) {
        args[0] = kStatusError;
        args[1] = kErrorAbort;
        return Fail(err);
    }
    if (!answer.data.empty()) {
        memcpy(args + HDIO_DRIVE_CMD_HDR_SIZE, answer.data.data(), kSector);
    } else {
        args[0] = kStatusReady;
        args[1] = 0;
        args[2] = answer.nsect;
    }
    return 0;
}

// The Marvell vendor command: {u32 in length, u32 out length} and then the
// command block, opcode 0x0C with the ATA registers from byte 6; the answer
// replaces the command block (data, or the count register in byte 9).
int MvSataCmd(const std::string &szState, void *arg)
{
    if (!arg) {
        return Fail(EINVAL);
    }
    auto *p = static_cast<unsigned char *>(arg);
    uint32_t inlen, outlen;
    memcpy(&inlen, p, sizeof(inlen));
    memcpy(&outlen, p + 4, sizeof(outlen));
    unsigned char *block = p + 8;
    if (inlen > 4096 || outlen > 4096) {
        return Fail(EINVAL);
    }
    if (block[0] != 0x0C || block[4] != 6) {
        return Fail(EIO);
    }
    AtaCommand cmd{block[6], block[7], block[8], block[9]};
    bool blDataIn = cmd.command == 0xEC || cmd.command == 0xA1 ||
                    (cmd.command == 0xB0 && (cmd.feature == 0xD0 || cmd.feature == 0xD1 || cmd.feature == 0xD5));
    if (blDataIn && outlen < kSector) {
        return Fail(EINVAL);
    }
    AtaAnswer answer;
    if (int err = AtaExecute(szState, cmd, blDataIn ? kSector * cmd.count : 0, answer)) {
        return Fail(err);
    }
    if (!answer.data.empty()) {
        memcpy(block, answer.data.data(), kSector);
    } else {
        block[9] = answer.nsect;
    }
    return 0;
}

} // namespace

bool IsDiskPath(const std::string &szDevPath)
{
    if (!StartsWith(szDevPath, "/dev/") || szDevPath.find('/', 5) != std::string::npos) {
        return false;
    }
    std::string szName = szDevPath.substr(5);
    for (const char *prefix : {"sd", "hd", "isd", "md", "qorvboot"}) {
        if (StartsWith(szName, prefix) && szName.size() > strlen(prefix)) {
            return true;
        }
    }
    return false;
}

int DiskIoctl(int fd, const std::string &szDevPath, unsigned long request, void *arg)
{
    if (IsMdPath(szDevPath) && IsMdRequest(request)) {
        return MdIoctl(szDevPath, request, arg);
    }
    std::string szDiskState = StateDir(WholeDisk(szDevPath));
    std::string szController = Trimmed(ReadText(szDiskState + "/controller"));
    switch (request) {
    case BLKGETSIZE64: {
        if (int err = NextFault(StateDir(szDevPath), "getsize")) {
            return Fail(err);
        }
        struct stat st;
        if (!arg) {
            return Fail(EFAULT);
        }
        if (fstat(fd, &st) != 0) {
            return -1;
        }
        uint64_t cbSize = static_cast<uint64_t>(st.st_size);
        memcpy(arg, &cbSize, sizeof(cbSize));
        return 0;
    }
    case HDIO_GET_IDENTITY: {
        if (szController != "libata" || !arg) {
            return Fail(EINVAL);
        }
        if (int err = NextFault(szDiskState, "get_identity")) {
            return Fail(err);
        }
        std::string page = Page(szDiskState, "identify");
        if (page.empty()) {
            return Fail(EIO);
        }
        memcpy(arg, page.data(), kSector);
        return 0;
    }
    case HDIO_DRIVE_CMD:
        if (szController != "libata") {
            return Fail(EINVAL);
        }
        return DriveCmd(szDiskState, arg);
    case SCSI_IOCTL_SEND_COMMAND:
        if (!arg) {
            return Fail(EINVAL);
        }
        if (szController != "mvSata") {
            return Fail(EIO); // the vendor opcode is refused by any other target
        }
        return MvSataCmd(szDiskState, arg);
    default:
        return Fail(ENOTTY);
    }
}

} // namespace plat
