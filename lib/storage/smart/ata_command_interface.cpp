// Sends an ATA command through HDIO_DRIVE_CMD, the path of libata and IDE
// disks. A packet device (ATAPI) swaps the two IDENTIFY commands, which the
// driver's cached identity tells before the command goes out.
#include <linux/hdreg.h>

#include <cerrno>
#include <cstring>

#include "platform.h"
#include "qlib_err.h"
#include "qorv_smart.h"
#include "qorv_smart_cmd.h"

int ata_command_interface(int fd, int nCommand, char *pData)
{
    if (nCommand == SMART_CMD_PROBE) {
        // A driver that takes the request at all refuses a missing buffer
        // with EINVAL; anything else means it does not know the request.
        if (PLATIoctl(fd, HDIO_DRIVE_CMD, nullptr) == 0 || errno == EINVAL) {
            return 0;
        }
        QLIB_LOGERR("ata ioctl HDIO_DRIVE_CMD error \n");
        return -1;
    }
    smart::AtaRegs regs;
    if (nCommand == SMART_CMD_IDLE || !smart::CommandRegs(nCommand, regs)) {
        return -1;
    }
    if (regs.cbData > 0 && !pData) {
        return -1;
    }

    unsigned char buff[HDIO_DRIVE_CMD_HDR_SIZE + SMART_PAGE_SIZE] = {};
    buff[0] = regs.command;
    buff[1] = regs.sector;
    buff[2] = regs.feature;
    buff[3] = regs.count;
    if (nCommand == SMART_CMD_IDENTIFY || nCommand == SMART_CMD_IDENTIFY_PACKET) {
        // Word 0 with its top bit set marks a packet device.
        uint16_t deviceId[SMART_PAGE_SIZE / 2];
        if (PLATIoctl(fd, HDIO_GET_IDENTITY, deviceId) == 0 && static_cast<int16_t>(deviceId[0]) < 0) {
            buff[0] = nCommand == SMART_CMD_IDENTIFY ? smart::ATA_IDENTIFY_PACKET_DEVICE : smart::ATA_IDENTIFY_DEVICE;
        }
    }

    if (PLATIoctl(fd, HDIO_DRIVE_CMD, buff) != 0) {
        QLIB_LOGERR("ata ioctl HDIO_DRIVE_CMD error \n");
        return -1;
    }
    if (nCommand == SMART_CMD_CHECK_POWER_MODE) {
        pData[0] = static_cast<char>(buff[2]); // the count register comes back in byte 2
    } else if (regs.cbData > 0) {
        memcpy(pData, buff + HDIO_DRIVE_CMD_HDR_SIZE, regs.cbData);
    }
    return 0;
}
