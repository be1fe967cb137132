// Opens the board's BIOS device, through which the system asks what the
// board can do.
#include <fcntl.h>

#include "qorv_sched.h"

int QORVBiosDevOpen()
{
    return open(QORV_BIOS_DEVICE, O_RDWR | O_CLOEXEC);
}
