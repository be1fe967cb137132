// Makes the boot partition writable for an installation: takes the boot
// device and mounts it at "/tmp/bootmnt".
#include "boot_patch.h"

int QORVBootPartitionUnlock()
{
    return QORVBootDeviceLock(SZF_BOOT_DEVICE, BOOT_DEVICE_TAKE);
}
