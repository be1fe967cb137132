// Sends an ATA command to a disk on the Marvell SoC SATA driver ("mvSata"),
// which takes it wrapped in a vendor SCSI command and answers in place of
// the command block.
#include <scsi/scsi_ioctl.h>

#include <cerrno>
#include <cstring>

#include "platform.h"
#include "qlib_err.h"
#include "qorv_smart.h"
#include "qorv_smart_cmd.h"

namespace
{

constexpr uint32_t kMvTransferLength = 540;

// The request of SCSI_IOCTL_SEND_COMMAND: both lengths, then the command
// block followed by room for the driver's answer.
struct MvSataCommand {
    uint32_t inlen;
    uint32_t outlen;
    unsigned char cmd[12 + kMvTransferLength];
};

} // namespace

int marvell_command_interface(int fd, int nCommand, char *pData)
{
    if (nCommand == SMART_CMD_PROBE) {
        if (PLATIoctl(fd, SCSI_IOCTL_SEND_COMMAND, nullptr) == 0 || errno == EINVAL) {
            return 0;
        }
        QLIB_LOGERR("marvell ioctl SCSI_IOCTL_SEND_COMMAND error \n");
        return -1;
    }
    smart::AtaRegs regs;
    if (!smart::CommandRegs(nCommand, regs)) {
        return -1;
    }
    if ((regs.cbData > 0 || nCommand == SMART_CMD_IDLE) && !pData) {
        return -1;
    }

    MvSataCommand stCmd{};
    stCmd.inlen = kMvTransferLength;
    stCmd.outlen = kMvTransferLength;
    stCmd.cmd[0] = 0x0C; // vendor-specific operation code
    stCmd.cmd[4] = 6;    // length of the ATA part
    stCmd.cmd[6] = regs.command;
    stCmd.cmd[7] = regs.sector;
    stCmd.cmd[8] = regs.feature;
    stCmd.cmd[9] = nCommand == SMART_CMD_IDLE ? static_cast<unsigned char>(pData[0]) : regs.count;

    if (PLATIoctl(fd, SCSI_IOCTL_SEND_COMMAND, &stCmd) != 0) {
        QLIB_LOGERR("marvell ioctl SCSI_IOCTL_SEND_COMMAND error \n");
        return -1;
    }
    if (nCommand == SMART_CMD_CHECK_POWER_MODE) {
        pData[0] = static_cast<char>(stCmd.cmd[9]);
    } else if (regs.cbData > 0) {
        memcpy(pData, stCmd.cmd, regs.cbData);
    }
    return 0;
}
