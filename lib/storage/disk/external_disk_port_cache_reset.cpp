// Forgets the port masks kept for the process, so the next port check
// reads the model's info file again.
#include "qorv_disk.h"
#include "qorv_disk_int.h"

void QORVExternalDiskPortCacheReset()
{
    disk::gPortMasks = disk::PortMasks{};
}
