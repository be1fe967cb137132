// Reads a stream file's header and attribute table under its record lock.
// The file comes from the volume, where any client may have written it:
// the table, the data area and every value must lie inside the file, or it
// is refused as broken and left as it is.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"

namespace
{

// Checks the header against the file size before trusting it, then parses each entry from an
// in-memory copy of the whole table.
bool ReadTable(PQORVEAS pEas, uint64_t cbFile)
{
    unsigned char raw[QORV_EAS_HEADER_SIZE];
    if (pread(pEas->fd, raw, sizeof(raw), 0) != static_cast<ssize_t>(sizeof(raw))) {
        QLIB_ERR_SET(ERR_READ);
        return false;
    }
    QORVEASHEADER &hdr = pEas->hdr;
    ea::HeaderFromDisk(raw, hdr);
    // Summed in 64 bits, so a data start and length near 4 GiB cannot wrap past the file-size
    // check.
    uint64_t dataEnd = static_cast<uint64_t>(hdr.dataStart) + hdr.dataLength;
    // Each entry takes at least 12 bytes of the table.
    if (static_cast<uint64_t>(hdr.nAttr) * 12 > cbFile || hdr.dataStart < QORV_EAS_HEADER_SIZE || dataEnd > cbFile) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return false;
    }
    // The entries are zeroed, so if parsing stops partway, QORVEASClose frees only the names
    // already read.
    if (QORVEASAllocEntry(pEas, hdr.nAttr ? hdr.nAttr : 5) != 0) {
        return false;
    }
    // dataStart is at least the header size and at most the file size, so this length neither
    // underflows nor reaches past the file.
    std::string table(hdr.dataStart - QORV_EAS_HEADER_SIZE, '\0');
    if (pread(pEas->fd, table.data(), table.size(), QORV_EAS_HEADER_SIZE) != static_cast<ssize_t>(table.size())) {
        QLIB_ERR_SET(ERR_READ);
        return false;
    }
    const auto *p = reinterpret_cast<const unsigned char *>(table.data());
    size_t pos = 0;
    for (int i = 0; i < hdr.nAttr; ++i) {
        // The 11 fixed bytes must fit before they are read; the name is checked once its length is
        // known.
        if (pos + 11 > table.size()) {
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            return false;
        }
        QORVEASENTRY &e = pEas->pEntries[i];
        const unsigned char *q = p + pos;
        e.offValue = static_cast<uint32_t>(q[0]) << 24 | q[1] << 16 | q[2] << 8 | q[3];
        e.cbValue = static_cast<uint32_t>(q[4]) << 24 | q[5] << 16 | q[6] << 8 | q[7];
        e.flags = static_cast<uint16_t>(q[8] << 8 | q[9]);
        e.cbName = q[10];
        uint32_t cbEntry = ea::EntrySize(e.cbName);
        uint64_t valueEnd = static_cast<uint64_t>(e.offValue) + e.cbValue;
        // For example, cbName 5 gives EntrySize 16, exactly 11 + 5, so the name copied below stays
        // inside the checked bytes; each value must also lie within the data area.
        if (e.cbName == 0 || pos + cbEntry > table.size() || e.offValue < hdr.dataStart || valueEnd > dataEnd) {
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            return false;
        }
        // Allocating one byte more than cbName keeps szName terminated even when the stored name
        // lacks its NUL.
        e.szName = static_cast<char *>(calloc(e.cbName + 1u, 1));
        if (!e.szName) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return false;
        }
        memcpy(e.szName, q + 11, e.cbName);
        pos += cbEntry;
    }
    return true;
}

} // namespace

// Takes the lock before reading, so the table is read under it. An empty file gets a new header
// and five free entries in memory only; nothing is written until a write.
PQORVEAS QORVEASOpen(int fd, int lockType)
{
    if (fd < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    auto *pEas = static_cast<PQORVEAS>(calloc(1, sizeof(QORVEAS)));
    if (!pEas) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    pEas->fd = fd;
    pEas->lockState = QORV_EAS_UNLOCK;
    // An unknown lockType fails here, and the bare handle is freed.
    if (QORVEASLockSet(pEas, lockType) != 0) {
        free(pEas);
        return nullptr;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        QLIB_ERR_SET(ERR_READ);
    } else if (st.st_size == 0) {
        ea::NewHeader(pEas->hdr);
        ok = QORVEASAllocEntry(pEas, 5) == 0;
    } else {
        ok = ReadTable(pEas, static_cast<uint64_t>(st.st_size));
    }
    if (!ok) {
        // The error is saved and restored around QORVEASClose, whose failing unlock would
        // overwrite it, so the caller sees the first cause.
        int code = QLIBCErrGet();
        const char *szFile = QLIBCErrGetFile();
        int line = QLIBCErrGetLine();
        QORVEASClose(pEas);
        QLIBCErrSet(code, szFile, line);
        return nullptr;
    }
    return pEas;
}
