// The integrity check of SMART and IDENTIFY pages: the last byte is chosen
// so that all 512 bytes add up to zero.
#include "qorv_smart.h"

int SmartSectorChecksum(const void *pSector)
{
    const auto *p = static_cast<const unsigned char *>(pSector);
    unsigned char sum = 0;
    for (int i = 0; i < SMART_PAGE_SIZE; ++i) {
        sum = static_cast<unsigned char>(sum + p[i]);
    }
    return sum;
}
