// Moves an attribute to the end of the table and of the data area, where a
// changed or grown value can be rewritten without moving the others again.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"

int QORVEASUpdateEntry(PQORVEAS pEas, int idx, void *pBuf, uint32_t cbBuf, int bDelete)
{
    if (!pEas || pEas->fd < 0 || idx < 0 || idx >= pEas->hdr.nAttr) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The values are read one by one and packed, so the buffer must hold
    // their sum, not the file's data length: values of a file from disk
    // may overlap.
    uint64_t cbNeed = ea::PackedLength(*pEas) - (bDelete ? pEas->pEntries[idx].cbValue : 0);
    if (!pBuf || cbBuf < cbNeed) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    std::vector<std::string> values;
    if (!ea::ReadValues(pEas, values)) {
        return -1;
    }
    QORVEASENTRY moved = pEas->pEntries[idx];
    std::string value = values[idx];
    int last = pEas->hdr.nAttr - 1;
    memmove(&pEas->pEntries[idx], &pEas->pEntries[idx + 1], static_cast<size_t>(last - idx) * sizeof(QORVEASENTRY));
    values.erase(values.begin() + idx);
    if (bDelete) {
        free(moved.szName);
        memset(&pEas->pEntries[last], 0, sizeof(QORVEASENTRY));
        pEas->hdr.nAttr--;
    } else {
        pEas->pEntries[last] = moved;
        values.push_back(value);
    }
    ea::Relayout(pEas);
    std::string data = ea::JoinValues(values);
    memcpy(pBuf, data.data(), data.size());
    return 0;
}
