// Ends an installation's hold on the boot partition: unmounts it and gives
// the boot device up.
#include "boot_patch.h"

int QORVBootPartitionLock()
{
    return QORVBootDeviceLock(SZF_BOOT_DEVICE, BOOT_DEVICE_GIVE_UP);
}
