// Turns a stored share value back into a record in the caller's buffer,
// which is allocated or grown as needed. A value read from a damaged file
// is refused unless its lengths and every string offset fit within it and
// its strings end within it.
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qlib_str.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

int QORVShareDBUnPack(const void *pPacked, int cbPacked, PQORVSHARE *ppShare)
{
    if (!pPacked || !ppShare || cbPacked <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const auto *pBytes = static_cast<const unsigned char *>(pPacked);
    const size_t cbValue = static_cast<size_t>(cbPacked);
    uint32_t rgWord[share::PACKED_HEADER_WORDS];
    // The name at least: a NUL after the header.
    if (cbValue < share::PACKED_HEADER_SIZE + 1) {
        QLIB_LOGERR("share value of %zu bytes is too short", cbValue);
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    memcpy(rgWord, pBytes, sizeof(rgWord));
    const size_t cbRecord = cbValue - 4;
    if (rgWord[share::PW_TOTAL] != cbValue || rgWord[share::PW_USED] != cbRecord || pBytes[cbValue - 1] != '\0') {
        QLIB_LOGERR("share value of %zu bytes records %u and %u bytes", cbValue, rgWord[share::PW_TOTAL],
                    rgWord[share::PW_USED]);
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    for (int i = 0; i < share::kStrings; ++i) {
        uint32_t off = rgWord[share::PW_NAME + i];
        if (off < share::PACKED_RECORD_FIELDS || off >= cbRecord) {
            QLIB_LOGERR("share value: string %d at %u outside the record of %zu bytes", i, off, cbRecord);
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            return -1;
        }
    }
    const size_t cbStrings = cbValue - share::PACKED_HEADER_SIZE;
    const size_t cbNeed = sizeof(QORVSHARE) + cbStrings;
    void *pBuf = *ppShare;
    size_t cbAlloc = *ppShare && (*ppShare)->cbAlloc > 0 ? static_cast<size_t>((*ppShare)->cbAlloc) : 0;
    if (pBuf && cbAlloc == 0) {
        // A record without a size cannot be grown safely; start anew.
        free(pBuf);
        pBuf = nullptr;
    }
    if (QLIBCCheckAndRealloc(&pBuf, &cbAlloc, cbNeed) != 0) {
        QLIB_LOGERR("QLIBCCheckAndRealloc failed. qorverr=0x%04X", QLIBCErrGet());
        *ppShare = static_cast<PQORVSHARE>(pBuf);
        return -1;
    }
    auto *pShare = static_cast<PQORVSHARE>(pBuf);
    char *pStrings = reinterpret_cast<char *>(pShare) + sizeof(QORVSHARE);
    memcpy(pStrings, pBytes + share::PACKED_HEADER_SIZE, cbStrings);
    for (int i = 0; i < share::kStrings; ++i) {
        *share::StringField(pShare, i) = pStrings + (rgWord[share::PW_NAME + i] - share::PACKED_RECORD_FIELDS);
    }
    pShare->fType = static_cast<int32_t>(rgWord[share::PW_FTYPE]);
    pShare->fBrowseable = static_cast<int32_t>(rgWord[share::PW_BROWSEABLE]);
    pShare->ftpDisable = static_cast<int32_t>(rgWord[share::PW_FTPDISABLE]);
    pShare->status = rgWord[share::PW_STATUS];
    pShare->cbEncKey = static_cast<int32_t>(rgWord[share::PW_ENCKEY]);
    pShare->cbAlloc = static_cast<int32_t>(cbAlloc);
    pShare->cbUsed = static_cast<int32_t>(cbNeed);
    *ppShare = pShare;
    return 0;
}
