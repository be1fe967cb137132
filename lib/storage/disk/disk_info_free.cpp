// Releases a disk record of QORVDiskInfoGet.
#include <cstdlib>

#include "qorv_disk.h"

void QORVDiskInfoFree(DISK_INFO *pstInfo)
{
    free(pstInfo);
}
