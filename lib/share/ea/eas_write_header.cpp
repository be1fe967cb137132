// Header and attribute table from offset 0, in the file's byte order.
#include <unistd.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"

// Writes only the header and table; the caller writes the data area at dataStart.
int QORVEASWriteHeader(PQORVEAS pEas)
{
    if (!pEas || pEas->fd < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    QORVEASHEADER &hdr = pEas->hdr;
    // The descriptor fields are recomputed from the data area, so whatever len1 or off2 the file
    // held is not written back.
    hdr.totalSize = hdr.dataStart + hdr.dataLength;
    hdr.len1 = hdr.totalSize - hdr.off1;
    hdr.off2 = hdr.totalSize;
    hdr.len2 = 0;
    std::string out(QORV_EAS_HEADER_SIZE, '\0');
    ea::HeaderToDisk(hdr, reinterpret_cast<unsigned char *>(out.data()));
    for (int i = 0; i < hdr.nAttr; ++i) {
        const QORVEASENTRY &e = pEas->pEntries[i];
        // The entry buffer is zero-filled, so the bytes after the name up to the 4-byte boundary
        // are written as zeros.
        std::string entry(ea::EntrySize(e.cbName), '\0');
        unsigned char *p = reinterpret_cast<unsigned char *>(entry.data());
        for (int b = 0; b < 4; ++b) {
            p[b] = static_cast<unsigned char>(e.offValue >> (24 - 8 * b));
            p[4 + b] = static_cast<unsigned char>(e.cbValue >> (24 - 8 * b));
        }
        p[8] = static_cast<unsigned char>(e.flags >> 8);
        p[9] = static_cast<unsigned char>(e.flags);
        p[10] = e.cbName;
        if (e.szName) {
            memcpy(p + 11, e.szName, e.cbName);
        }
        out += entry;
    }
    // After Relayout, the header plus the entries is exactly dataStart bytes, so this write ends
    // where the data begins.
    if (pwrite(pEas->fd, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}
