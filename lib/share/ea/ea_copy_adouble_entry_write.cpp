// The two descriptors of a converted companion file. The target always has
// the two-descriptor layout, so its Finder info sits right after them at 50
// and its resource fork at 82, whatever layout the source had.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform.h"
#include "qorv_ea.h"

namespace
{

void PutBe32(unsigned char *p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

} // namespace

int EACopyAdoubleEntryWrite(int fd, const QORVADDESC *pDescs, int cDescs, uint32_t *pcbResource)
{
    uint32_t cbResource = 0;
    for (int i = 0; pDescs && i < cDescs; ++i) {
        if (pDescs[i].id == QORV_AD_ID_RESOURCE) {
            cbResource = pDescs[i].length;
            break;
        }
    }
    const uint32_t offFinder = QORV_AD_HEADER_SIZE + 2 * 12;
    unsigned char out[24];
    PutBe32(out, QORV_AD_ID_FINDER);
    PutBe32(out + 4, offFinder);
    PutBe32(out + 8, QORV_AD_FINDER_SIZE);
    PutBe32(out + 12, QORV_AD_ID_RESOURCE);
    PutBe32(out + 16, offFinder + QORV_AD_FINDER_SIZE);
    PutBe32(out + 20, cbResource);
    ssize_t cb = write(fd, out, sizeof(out));
    if (cb != static_cast<ssize_t>(sizeof(out))) {
        if (cb < 0 && errno == EIO) {
            return QORV_AD_ERR_IO;
        }
        return cb < 0 && errno == ENOSPC ? QORV_AD_ERR_NOSPACE : QORV_AD_ERR_RW;
    }
    if (pcbResource) {
        *pcbResource = cbResource;
    }
    return 0;
}
