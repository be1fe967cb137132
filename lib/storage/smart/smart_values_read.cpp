// Reads the SMART values page of an open disk.
#include "qorv_smart.h"

int SmartValuesRead(const char *szDevPath, int fd, SMART_VALUES *pstValues)
{
    if (!pstValues) {
        return -1;
    }
    return SmartCommandInterfaceGet(szDevPath)(fd, SMART_CMD_READ_VALUES, reinterpret_cast<char *>(pstValues));
}
