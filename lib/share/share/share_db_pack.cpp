// The stored form of a share record: a zero word, the record's thirteen
// fields as 32-bit words with the strings as offsets, then the strings as
// the block holds them. The form is the appliance's 32-bit record whatever
// the size of this machine's pointers.
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

void *QORVShareDBPack(const QORVSHARE *pShare, int *pcbPacked)
{
    if (!pShare || !pcbPacked || !pShare->szName || pShare->cbUsed < static_cast<int32_t>(sizeof(QORVSHARE))) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    const char *pBase = reinterpret_cast<const char *>(pShare);
    const size_t cbStrings = static_cast<size_t>(pShare->cbUsed) - sizeof(QORVSHARE);
    const char *pStrings = pBase + sizeof(QORVSHARE);
    for (int i = 0; i < share::kStrings; ++i) {
        const char *sz = share::StringOf(pShare, i);
        if (!sz || sz < pStrings || sz >= pStrings + cbStrings) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER); // not a record QORVShareAlloc made
            return nullptr;
        }
    }
    const size_t cbPacked = share::PACKED_HEADER_SIZE + cbStrings;
    auto *pPacked = static_cast<unsigned char *>(malloc(cbPacked));
    if (!pPacked) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    uint32_t rgWord[share::PACKED_HEADER_WORDS] = {};
    for (int i = 0; i < share::kStrings; ++i) {
        rgWord[share::PW_NAME + i] =
            share::PACKED_RECORD_FIELDS + static_cast<uint32_t>(share::StringOf(pShare, i) - pStrings);
    }
    rgWord[share::PW_FTYPE] = static_cast<uint32_t>(pShare->fType);
    rgWord[share::PW_BROWSEABLE] = static_cast<uint32_t>(pShare->fBrowseable);
    rgWord[share::PW_FTPDISABLE] = static_cast<uint32_t>(pShare->ftpDisable);
    rgWord[share::PW_STATUS] = pShare->status;
    rgWord[share::PW_TOTAL] = static_cast<uint32_t>(cbPacked);
    rgWord[share::PW_USED] = static_cast<uint32_t>(cbPacked - 4);
    rgWord[share::PW_ENCKEY] = static_cast<uint32_t>(pShare->cbEncKey);
    memcpy(pPacked, rgWord, sizeof(rgWord));
    memcpy(pPacked + share::PACKED_HEADER_SIZE, pStrings, cbStrings);
    *pcbPacked = static_cast<int>(cbPacked);
    return pPacked;
}
