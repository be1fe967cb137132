// The cksum CRC and size of a file as text, for comparing the boot loader
// on the flash with the patch's. Computed in-process, as cksum would.
#include <syslog.h>

#include <cinttypes>
#include <cstdio>

#include "checksum.h"
#include "patch_plan.h"

int UPDTGetCksum(const char *szPath, char *szCrc, size_t cbCrc, char *szSize, size_t cbSize)
{
    if (!szPath || !szCrc || !szSize) {
        syslog(LOG_ERR, "%s(%d): parameter error", __FILE_NAME__, __LINE__);
        return -1;
    }
    uint32_t ulCrc = 0;
    uint64_t ullSize = 0;
    if (QORVChecksumFileCrc(szPath, &ulCrc, &ullSize) != 0) {
        syslog(LOG_ERR, "Fail to get checksum of %s\n", szPath);
        return -1;
    }
    int cbCrcText = snprintf(szCrc, cbCrc, "%" PRIu32, ulCrc);
    int cbSizeText = snprintf(szSize, cbSize, "%" PRIu64, ullSize);
    if (cbCrcText < 0 || static_cast<size_t>(cbCrcText) >= cbCrc || cbSizeText < 0 ||
        static_cast<size_t>(cbSizeText) >= cbSize) {
        syslog(LOG_ERR, "Fail to get checksum of %s\n", szPath);
        return -1;
    }
    return 0;
}
