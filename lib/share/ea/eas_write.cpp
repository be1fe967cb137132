// Sets (part of) an attribute's value. The whole file is written back and
// synced each time, so the file on disk is complete after every write.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"

// Returns cbValue on success. For a new name, the value is uOffset zero bytes followed by the
// given bytes: uOffset 10 and cbValue 5 give a 15-byte value.
int QORVEASWrite(PQORVEAS pEas, const char *szName, const void *pValue, uint32_t cbValue, uint32_t uOffset, int flags)
{
    if (!pEas || !szName || pEas->fd < 0 || (cbValue > 0 && !pValue)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Only a handle opened or relocked with a write lock may change the file.
    if (pEas->lockState != QORV_EAS_WRLOCK) {
        QLIB_ERR_SET(ERR_ACCESS);
        return -1;
    }
    size_t cbName = strlen(szName);
    // cbName is stored in one byte together with the NUL, so names of up to 254 bytes fit.
    if (cbName >= 255) {
        QLIB_ERR_SET(ERR_NAME_TOO_LONG);
        return -1;
    }
    // The whole file must stay addressable by the table's 32-bit offsets;
    // the values are rewritten packed, overlapping ones as copies each.
    uint64_t cbGrow = static_cast<uint64_t>(uOffset) + cbValue;
    uint64_t cbPacked = ea::PackedLength(*pEas);
    // Adds room for one more largest entry, so the sum bounds the file even when the write adds a
    // new name.
    if (cbGrow + pEas->hdr.dataStart + cbPacked + ea::EntrySize(255) > 0x7FFFFFFFu) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int idx = QORVEASSearch(pEas, szName);
    // QORVEASSearch sets ERR_NOT_FOUND for an absent name; any other error stops here.
    if (idx < 0 && QLIBCErrGet() != ERR_NOT_FOUND) {
        return -1;
    }
    std::vector<std::string> values;
    if (idx < 0) {
        if (flags & QORV_EAS_MUST_EXIST) {
            errno = ENOENT;
            return -1;
        }
        // GrowTable may move the entry array, so the reference below is taken only after it.
        if (!ea::ReadValues(pEas, values) || !ea::GrowTable(pEas)) {
            return -1;
        }
        char *szCopy = strdup(szName);
        if (!szCopy) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
        QORVEASENTRY &e = pEas->pEntries[pEas->hdr.nAttr];
        e = QORVEASENTRY{};
        // offValue stays 0 until Relayout places the value.
        e.cbValue = static_cast<uint32_t>(cbGrow);
        e.cbName = static_cast<uint8_t>(cbName + 1);
        e.szName = szCopy;
        pEas->hdr.nAttr++;
        values.emplace_back(uOffset, '\0');
        values.back().append(static_cast<const char *>(pValue), cbValue);
    } else {
        if (!(flags & QORV_EAS_REPLACE)) {
            errno = EEXIST;
            return cbValue == 0 ? 0 : -1;
        }
        std::string data(cbPacked, '\0');
        // Moving the entry to the end puts its value last in the returned packed data, which is
        // then split back into values by each entry's length.
        if (QORVEASUpdateEntry(pEas, idx, data.data(), static_cast<uint32_t>(data.size()), 0) != 0) {
            return -1;
        }
        size_t pos = 0;
        for (int i = 0; i < pEas->hdr.nAttr; ++i) {
            values.push_back(data.substr(pos, pEas->pEntries[i].cbValue));
            pos += pEas->pEntries[i].cbValue;
        }
        QORVEASENTRY &e = pEas->pEntries[pEas->hdr.nAttr - 1];
        std::string &value = values.back();
        // A write inside the value keeps its length: a 20-byte value with uOffset 4 and cbValue 3
        // changes bytes 4 to 6 and stays 20 bytes.
        if (cbGrow > value.size()) {
            value.resize(cbGrow, '\0');
            e.cbValue = static_cast<uint32_t>(cbGrow);
        }
        if (cbValue) {
            memcpy(value.data() + uOffset, pValue, cbValue);
        }
    }
    ea::Relayout(pEas);
    std::string data = ea::JoinValues(values);
    // The header and table go first, then the data area at the dataStart that Relayout computed,
    // then fsync.
    if (QORVEASWriteHeader(pEas) != 0) {
        return -1;
    }
    if (pwrite(pEas->fd, data.data(), data.size(), pEas->hdr.dataStart) != static_cast<ssize_t>(data.size())) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (QORVEASFlush(pEas) != 0) {
        return -1;
    }
    return static_cast<int>(cbValue);
}
