// The fields of a pool meta store and the operations of version 1: walks
// over the slots that stop after the count of live records, skipping free
// slots wherever they lie.
#include "qorv_poolmeta_int.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform.h"
#include "qlib_err.h"

namespace poolmeta
{

bool ReadText(int fd, char *szText, size_t cbField)
{
    ssize_t ret = PLATRead(fd, szText, cbField);
    if (ret != static_cast<ssize_t>(cbField)) {
        QLIB_LOGERR("Failed to qorv-block string: ret = %d(total should be %d), errno=%m", static_cast<int>(ret),
                    static_cast<int>(cbField));
        return false;
    }
    // A full field is stored without a terminator, so one is added after the last byte read; a
    // shorter text already stops at its zero padding.
    szText[cbField] = '\0';
    return true;
}

bool ReadInt(int fd, uint32_t *pnValue)
{
    unsigned char rgb[4];
    // Most significant byte first: the bytes 00 00 01 02 give 258.
    ssize_t ret = PLATRead(fd, rgb, sizeof(rgb));
    if (ret != static_cast<ssize_t>(sizeof(rgb))) {
        QLIB_LOGERR("Failed to qorv-block int: ret = %d(total should be %d), errno=%m", static_cast<int>(ret),
                    static_cast<int>(sizeof(rgb)));
        return false;
    }
    *pnValue = (static_cast<uint32_t>(rgb[0]) << 24) | (rgb[1] << 16) | (rgb[2] << 8) | rgb[3];
    return true;
}

bool WriteText(int fd, const char *szText, size_t cbField)
{
    size_t cch = strlen(szText);
    // A text as long as the field is refused too, so every stored field keeps at least one zero
    // byte.
    if (cch >= cbField) {
        return false;
    }
    // The zero-filled string supplies the padding after the text.
    std::string field(cbField, '\0');
    memcpy(field.data(), szText, cch);
    ssize_t ret = PLATWrite(fd, field.data(), field.size());
    if (ret != static_cast<ssize_t>(field.size())) {
        QLIB_LOGERR("Failed to write string: ret = %d(total should be %d), errno=%m", static_cast<int>(ret),
                    static_cast<int>(field.size()));
        return false;
    }
    return true;
}

// The mirror of ReadInt: 258 is written as 00 00 01 02.
bool WriteInt(int fd, uint32_t nValue)
{
    unsigned char rgb[4] = {static_cast<unsigned char>(nValue >> 24), static_cast<unsigned char>(nValue >> 16),
                            static_cast<unsigned char>(nValue >> 8), static_cast<unsigned char>(nValue)};
    ssize_t ret = PLATWrite(fd, rgb, sizeof(rgb));
    if (ret != static_cast<ssize_t>(sizeof(rgb))) {
        QLIB_LOGERR("Failed to write string: ret = %d(total should be %d), errno=%m", static_cast<int>(ret),
                    static_cast<int>(sizeof(rgb)));
        return false;
    }
    return true;
}

namespace
{

constexpr size_t kField = POOL_META_FIELD_SIZE;

// Slot n begins after the header and n whole slots; the cast makes the multiplication happen in
// off_t width.
off_t SlotOffset(uint32_t nSlot)
{
    return POOL_META_HEADER_SIZE + static_cast<off_t>(POOL_META_SLOT_SIZE) * nSlot;
}

// One slot as read, texts terminated.
struct Slot {
    // Each buffer holds a full field plus the terminator that ReadText adds.
    char szKey[kField + 1];
    char szValue[kField + 1];
    // A slot counts as free by its key alone; its value field is then ignored.
    bool IsFree() const { return strcmp(szKey, POOL_META_DELETED_KEY) == 0; }
};

// Walks the live slots from the first, calling fn(slot index, slot) for
// each until it returns true. Returns 1 when it did (the index in
// *pnFound), 0 after `count` live slots (*pnEnd: the slot after the last
// live one read, *pnFirstFree: the first free slot met or UINT32_MAX), or
// -1 after a failed read.
template <typename Fn>
int Walk(SPACE_POOL_META *pMeta, Slot &slot, Fn fn, uint32_t *pnFound, uint32_t *pnEnd = nullptr,
         uint32_t *pnFirstFree = nullptr)
{
    if (pnFirstFree) {
        *pnFirstFree = UINT32_MAX;
    }
    // Every walk seeks to slot 0 itself, so it never depends on where an earlier call left the
    // file position.
    if (lseek(pMeta->nFd, SlotOffset(0), SEEK_SET) != SlotOffset(0)) {
        QLIB_LOGERR("failed to read meta from %s ", pMeta->szPath);
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    uint32_t nSlot = 0;
    // The loop counts live slots, not slots: with live, free, live and nCount 2, three slots are
    // read and nEnd becomes 3; with nCount 0 nothing is read.
    for (uint32_t nLive = 0; nLive < pMeta->nCount; ++nSlot) {
        if (!ReadText(pMeta->nFd, slot.szKey, kField) || !ReadText(pMeta->nFd, slot.szValue, kField)) {
            QLIB_LOGERR("failed to read meta from %s ", pMeta->szPath);
            QLIB_ERR_SET(ERR_READ);
            return -1;
        }
        if (slot.IsFree()) {
            if (pnFirstFree && *pnFirstFree == UINT32_MAX) {
                *pnFirstFree = nSlot;
            }
            continue;
        }
        ++nLive;
        // On a match nSlot is still the matched slot's own index, because the increment has not
        // yet run.
        if (fn(slot)) {
            *pnFound = nSlot;
            return 1;
        }
    }
    // Free slots after the last live one are never read, so pnFirstFree only reports free slots
    // lying before it.
    if (pnEnd) {
        *pnEnd = nSlot;
    }
    return 0;
}

// Rejects null, and any text of kField bytes or more, which WriteText would refuse.
bool BadText(const char *szText)
{
    return !szText || strlen(szText) >= kField;
}

int BadParameters()
{
    QLIB_LOGERR("Bad parameters");
    QLIB_ERR_SET(ERR_BAD_PARAMETER);
    return -1;
}

// Cuts to cbBuf - 1 bytes, so callers must pass cbBuf above zero, as GetOtherHalf checks.
void CopyCut(const char *szText, char *szBuf, int cbBuf)
{
    size_t cch = strnlen(szText, static_cast<size_t>(cbBuf) - 1);
    memcpy(szBuf, szText, cch);
    szBuf[cch] = '\0';
}

// Rewrites the header at offset 0 with the handle's count.
bool RewriteHeader(SPACE_POOL_META *pMeta)
{
    // The header is not written if the seek fails.
    return lseek(pMeta->nFd, 0, SEEK_SET) == 0 && QORVSpacePoolMetaHeaderSet(pMeta) == 0;
}

int Add(SPACE_POOL_META *pMeta, const char *szKey, const char *szValue)
{
    if (!pMeta || BadText(szKey) || BadText(szValue)) {
        return BadParameters();
    }
    Slot slot;
    uint32_t nFound = 0;
    uint32_t nEnd = 0;
    uint32_t nFirstFree = UINT32_MAX;
    // The whole store is searched before a free slot is used: a key that
    // lies behind a free slot must not get a second record.
    int ret = Walk(
        pMeta, slot, [szKey](const Slot &s) { return strcmp(s.szKey, szKey) == 0; }, &nFound, &nEnd, &nFirstFree);
    if (ret < 0) {
        return -1;
    }
    if (ret == 1) {
        QLIB_ERR_SET(ERR_ENTRY_EXISTS);
        return -1;
    }
    // A free slot met during the walk is reused; otherwise the record goes right after the last
    // live one. With a free slot 1 and nEnd 3, slot 1 is written.
    uint32_t nTarget = nFirstFree != UINT32_MAX ? nFirstFree : nEnd;
    if (lseek(pMeta->nFd, SlotOffset(nTarget), SEEK_SET) != SlotOffset(nTarget)) {
        QLIB_LOGERR("failed to lseek meta (%s,%s)", szKey, szValue);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (!WriteText(pMeta->nFd, szKey, kField) || !WriteText(pMeta->nFd, szValue, kField)) {
        QLIB_LOGERR("failed to write meta (%s,%s)", szKey, szValue);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    // The count rises only after both fields are written, and a failed header write restores the
    // handle's count to its value before the call.
    ++pMeta->nCount;
    if (!RewriteHeader(pMeta)) {
        --pMeta->nCount;
        QLIB_LOGERR("failed to set meta header");
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}

// Finds the first pair whose key (blByKey) or else value is szWanted and
// copies its other half into szBuf; what Walk answers.
int GetOtherHalf(SPACE_POOL_META *pMeta, const char *szWanted, bool blByKey, char *szBuf, int cbBuf)
{
    // A positive cbBuf is required because CopyCut writes up to cbBuf - 1 bytes plus the
    // terminator.
    if (!pMeta || !szWanted || !szBuf || cbBuf <= 0) {
        return BadParameters();
    }
    Slot slot;
    uint32_t nFound = 0;
    int ret = Walk(
        pMeta, slot,
        [szWanted, blByKey](const Slot &s) { return strcmp(blByKey ? s.szKey : s.szValue, szWanted) == 0; }, &nFound);
    // Walk stops with the matched slot still held in slot, so its other half is copied from there;
    // on 0 or -1 szBuf is untouched.
    if (ret == 1) {
        CopyCut(blByKey ? slot.szValue : slot.szKey, szBuf, cbBuf);
    }
    return ret;
}

int GetValue(SPACE_POOL_META *pMeta, const char *szKey, char *szBuf, int cbBuf)
{
    return GetOtherHalf(pMeta, szKey, true, szBuf, cbBuf);
}

// The earliest live match wins; Add refuses duplicate keys, but a value held under several keys
// yields the key in the earliest slot.
int GetKey(SPACE_POOL_META *pMeta, const char *szValue, char *szBuf, int cbBuf)
{
    return GetOtherHalf(pMeta, szValue, false, szBuf, cbBuf);
}

int SetValue(SPACE_POOL_META *pMeta, const char *szKey, const char *szValue)
{
    if (!pMeta || BadText(szKey) || BadText(szValue)) {
        return BadParameters();
    }
    Slot slot;
    uint32_t nFound = 0;
    int ret = Walk(
        pMeta, slot, [szKey](const Slot &s) { return strcmp(s.szKey, szKey) == 0; }, &nFound);
    // A missing key returns 0 and a failed read returns -1, with nothing written in either case.
    if (ret != 1) {
        return ret;
    }
    // Only the value field is rewritten in place; the key and the count are unchanged, so no
    // header write is needed.
    off_t offValue = SlotOffset(nFound) + static_cast<off_t>(kField);
    if (lseek(pMeta->nFd, offValue, SEEK_SET) != offValue) {
        QLIB_LOGERR("failed to lseek meta (%s,%s)", szKey, szValue);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (!WriteText(pMeta->nFd, szValue, kField)) {
        QLIB_LOGERR("failed to write meta (%s,%s)", szKey, szValue);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 1;
}

int Delete(SPACE_POOL_META *pMeta, const char *szKey)
{
    // The key's length is not checked here; a key too long for a field never matches and gives 0.
    if (!pMeta || !szKey) {
        return BadParameters();
    }
    Slot slot;
    uint32_t nFound = 0;
    int ret = Walk(
        pMeta, slot, [szKey](const Slot &s) { return strcmp(s.szKey, szKey) == 0; }, &nFound);
    if (ret != 1) {
        return ret;
    }
    if (lseek(pMeta->nFd, SlotOffset(nFound), SEEK_SET) != SlotOffset(nFound)) {
        QLIB_LOGERR("failed to lseek meta (key: %s)", szKey);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    // Only the key field is overwritten; the old value stays on disk until Add reuses the slot.
    if (!WriteText(pMeta->nFd, POOL_META_DELETED_KEY, kField)) {
        QLIB_LOGERR("failed to delete meta (%s)", szKey);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    // The same restore as in Add when the header cannot be rewritten.
    --pMeta->nCount;
    if (!RewriteHeader(pMeta)) {
        ++pMeta->nCount;
        QLIB_LOGERR("failed to set meta header");
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 1;
}

int Enum(SPACE_POOL_META *pMeta, PQLIBSZHASH *ppshMeta)
{
    // The hash must already exist; records are set into it rather than into a new one.
    if (!pMeta || !ppshMeta || !*ppshMeta) {
        return BadParameters();
    }
    Slot slot;
    uint32_t nFound = 0;
    bool blFailed = false;
    int ret = Walk(
        pMeta, slot,
        [ppshMeta, &blFailed](const Slot &s) {
            // Returning true on a failed insert stops the walk at that slot; pairs set before it
            // stay in the hash.
            blFailed = QLIBCSzHashSetValue(ppshMeta, s.szKey, s.szValue) < 0;
            return blFailed;
        },
        &nFound);
    // Walk returns 1 only after a failed insert, so 1 maps to -1, the same as a read failure.
    return ret < 0 || blFailed ? -1 : 0;
}

} // namespace

// Positional: each function fills the member at its place in SPACE_POOL_META_OPS, so reordering
// either side breaks the pairing.
const SPACE_POOL_META_OPS gOpsV1 = {Add, GetValue, GetKey, SetValue, Delete, Enum};

} // namespace poolmeta
