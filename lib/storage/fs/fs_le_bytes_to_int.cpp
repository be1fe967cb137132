// The little-endian number of the first bytes of an on-disk field.
#include "qorv_fs.h"

uint32_t FSLeBytesToInt(const unsigned char *pBytes, int cb)
{
    if (!pBytes || cb < 1) {
        return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < cb && i < 4; ++i) {
        value |= static_cast<uint32_t>(pBytes[i]) << (8 * i);
    }
    return value;
}
