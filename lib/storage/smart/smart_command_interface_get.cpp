// Chooses how ATA commands reach a disk: the Marvell SoC SATA driver only
// takes them wrapped in its vendor SCSI command, every other controller
// through HDIO_DRIVE_CMD.
#include "qorv_smart.h"

SMART_COMMAND_INTERFACE SmartCommandInterfaceGet(const char *szDevPath)
{
    if (QORVDiskIsMvSocDriver(szDevPath) == 1) {
        return marvell_command_interface;
    }
    return ata_command_interface;
}
