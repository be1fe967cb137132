// Reads a disk's serial number and firmware revision from its IDENTIFY data.
// IDENTIFY DEVICE is tried first, IDENTIFY PACKET DEVICE second; data that
// carries the integrity signature (0xA5 in byte 510) must sum to zero.
#include <fcntl.h>
#include <syslog.h>

#include "qorv_smart.h"
#include "qorv_smart_cmd.h"

namespace
{

constexpr size_t kSerialOffset = 20, kSerialLength = 20;
constexpr size_t kFirmwareOffset = 46, kFirmwareLength = 8;
constexpr size_t kSignatureOffset = 510;
constexpr unsigned char kIntegritySignature = 0xA5;

} // namespace

int SmartFirmAndSerialRead(const char *szDevPath, char *szFirmware, size_t cbFirmware, char *szSerial, size_t cbSerial)
{
    if (!szDevPath || !szFirmware || !szSerial || cbFirmware <= kFirmwareLength || cbSerial <= kSerialLength) {
        syslog(LOG_ERR, "%s(%d) bad parameter", __func__, __LINE__);
        return -1;
    }
    smart::Fd dev(open(szDevPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (dev.fd < 0) {
        syslog(LOG_ERR, "%s(%d) open device %s fail", __func__, __LINE__, szDevPath);
        return -1;
    }
    if (SmartEnable(szDevPath, dev.fd) != 0) {
        syslog(LOG_ERR, "%s(%d) enable smart %s fail", __func__, __LINE__, szDevPath);
        return -1;
    }

    SMART_COMMAND_INTERFACE pfnCommand = SmartCommandInterfaceGet(szDevPath);
    unsigned char identify[SMART_PAGE_SIZE] = {};
    char *pIdentify = reinterpret_cast<char *>(identify);
    if (pfnCommand(dev.fd, SMART_CMD_IDENTIFY, pIdentify) != 0 &&
        pfnCommand(dev.fd, SMART_CMD_IDENTIFY_PACKET, pIdentify) != 0) {
        syslog(LOG_ERR, "%s(%d) AtaSmartFirmAndSerialRead fail", __func__, __LINE__);
        return -1;
    }
    if (identify[kSignatureOffset] == kIntegritySignature && SmartSectorChecksum(identify) != 0) {
        syslog(LOG_ERR, "Read identify failed\n");
        syslog(LOG_ERR, "%s(%d) AtaSmartFirmAndSerialRead fail", __func__, __LINE__);
        return -1;
    }
    // Both buffers were checked to hold the longest field with its end.
    AtaIdentifyStringGet(szSerial, cbSerial, identify + kSerialOffset, kSerialLength);
    AtaIdentifyStringGet(szFirmware, cbFirmware, identify + kFirmwareOffset, kFirmwareLength);
    return 0;
}
