// Splits a name into its disk part and partition number: the disk part
// runs up to the first digit 1 to 9 (so a '0' stays in it: "sda0" is a
// whole disk), the number follows ("sda3" is 3, "md10" is 10).
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qorv_disk.h"

int QORVDiskPartitionNumGet(const char *szName, char *szDisk, size_t cbDisk)
{
    if (!szName || !szDisk || cbDisk < 2) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    size_t cchDisk = strcspn(szName, "123456789");
    if (cchDisk == 0 || cchDisk >= cbDisk) {
        return -1;
    }
    memcpy(szDisk, szName, cchDisk);
    szDisk[cchDisk] = '\0';
    if (szName[cchDisk] == '\0') {
        return 0;
    }
    errno = 0;
    long nPartition = strtol(szName + cchDisk, nullptr, 10);
    if (errno != 0 || nPartition > INT_MAX) {
        return -1;
    }
    return static_cast<int>(nPartition);
}
