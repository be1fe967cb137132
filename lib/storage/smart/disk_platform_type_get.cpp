// The SMART flavour of the platform. Boards that reach disks through a
// SCSI-ATA translation or a SAS controller would say so here; this system
// runs on none of them.
#include "qorv_smart.h"

int QORVDiskPlatformTypeGet()
{
    return 0;
}
