// Switches SMART on for a disk that has it off; until then the disk aborts
// every SMART read.
#include "qlib_err.h"
#include "qorv_smart.h"

int SmartEnable(const char *szDevPath, int fd)
{
    if (SmartCommandInterfaceGet(szDevPath)(fd, SMART_CMD_ENABLE, nullptr) != 0) {
        QLIB_LOGERR("AtaSmartEnable failed.");
        return -1;
    }
    return 0;
}
