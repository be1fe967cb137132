// The share family's inner helpers: the record builder, the line and name
// rules, and the guards of the lock and the account databases.
#include "qorv_share_int.h"

#include <cstring>

#include "qlib_err.h"
#include "qlib_utf8.h"

namespace share
{

// Sizes each of the six strings, then allocates one zeroed block holding the record and every
// non-empty string with its NUL, packed down from the block's end. Empty or null strings take no
// bytes; they point at the block's last byte, which is always a NUL. Example: name "docs" and path
// "/a", others empty, give 5 + 3 = 8 string bytes.
PQORVSHARE BuildBlock(const QORVSHARE &numbers, const char *const rgszStrings[kStrings])
{
    size_t rgcb[kStrings];
    size_t cbStrings = 0;
    for (int i = 0; i < kStrings; ++i) {
        rgcb[i] = rgszStrings[i] ? strlen(rgszStrings[i]) : 0;
        cbStrings += rgcb[i] ? rgcb[i] + 1 : 0;
    }
    // The name is never empty in a record QORVShareAlloc made; a block
    // without strings still needs its last byte as the shared empty text.
    if (cbStrings == 0) {
        // All six empty: one extra byte is kept so the shared last byte still exists.
        cbStrings = 1;
    }
    size_t cbBlock = sizeof(QORVSHARE) + cbStrings;
    // cbAlloc and cbUsed are 32-bit signed, so a larger block could not record its own size.
    if (cbBlock > INT32_MAX) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    auto *pShare = static_cast<PQORVSHARE>(calloc(1, cbBlock));
    if (!pShare) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    pShare->fType = numbers.fType;
    pShare->fBrowseable = numbers.fBrowseable;
    pShare->ftpDisable = numbers.ftpDisable;
    pShare->status = numbers.status;
    pShare->cbEncKey = numbers.cbEncKey;
    pShare->cbAlloc = static_cast<int32_t>(cbBlock);
    pShare->cbUsed = static_cast<int32_t>(cbBlock);
    char *pBase = reinterpret_cast<char *>(pShare);
    char *pLast = pBase + cbBlock - 1;
    // The name is copied first, so its NUL is the last byte that the empty strings share. In the
    // example the name lands at end-5 and the path at end-8.
    char *pEnd = pBase + cbBlock; // strings go down from here, the name first
    for (int i = 0; i < kStrings; ++i) {
        if (rgcb[i] == 0) {
            *StringField(pShare, i) = pLast;
            continue;
        }
        pEnd -= rgcb[i] + 1;
        memcpy(pEnd, rgszStrings[i], rgcb[i] + 1);
        *StringField(pShare, i) = pEnd;
    }
    return pShare;
}

bool HasControlChar(const char *sz)
{
    // A null text counts as having no control character.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(sz); p && *p; ++p) {
        if ((*p < 0x20 && *p != '\t') || *p == 0x7F) {
            return true;
        }
    }
    return false;
}

// Returns the database key of a name, upper-cased, in at most cbKey bytes with the NUL.
bool UpperName(const char *szName, std::string *pUpper, size_t cbKey)
{
    if (!szName || !pUpper) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return false;
    }
    size_t cch = strlen(szName);
    bool blAscii = true;
    for (size_t i = 0; i < cch; ++i) {
        if (static_cast<unsigned char>(szName[i]) >= 0x80) {
            blAscii = false;
            break;
        }
    }
    // Pure ASCII is upper-cased here byte by byte and rejected when it would not fit.
    if (blAscii) {
        if (cch + 1 > cbKey) {
            QLIB_ERR_SET(ERR_BUFFER_SIZE);
            return false;
        }
        pUpper->assign(szName, cch);
        for (char &c : *pUpper) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return true;
    }
    // Any byte of 0x80 or above goes through the UTF-8 upper-caser, whose returned byte count
    // trims the buffer; a negative count is a failure.
    std::string buf(cbKey, '\0');
    int cb = QLIBCUnicodeUTF8StrUpper(szName, buf.data(), static_cast<int>(cbKey));
    if (cb < 0) {
        return false;
    }
    buf.resize(static_cast<size_t>(cb));
    *pUpper = std::move(buf);
    return true;
}

bool IsSectionHeader(const char *szLine, size_t cbLine)
{
    if (!szLine || cbLine == 0 || szLine[0] != '[') {
        return false;
    }
    size_t end = cbLine;
    // The NUL test is needed because strchr also matches the terminator of its set. Example:
    // "[docs] \r\n" trims to "[docs]" and passes.
    while (end > 0 && strchr(" \t\n\r\v\f", szLine[end - 1]) && szLine[end - 1] != '\0') {
        --end;
    }
    return end > 0 && szLine[end - 1] == ']';
}

AccountDbs::~AccountDbs()
{
    QORVUserDBClose(pUserDB_);
    QORVGroupDBClose(pGroupDB_);
}

bool AccountDbs::Open()
{
    // The group database opens first; if the user database then fails, the group handle stays set
    // for the destructor to close.
    pGroupDB_ = QORVGroupDBOpen();
    if (!pGroupDB_) {
        QLIB_ERR_SET(ERR_OPEN);
        return false;
    }
    pUserDB_ = QORVUserDBOpen();
    if (!pUserDB_) {
        QLIB_ERR_SET(ERR_OPEN);
        return false;
    }
    return true;
}

bool AccountDbs::ValidList(const char *szList, std::string *pValid)
{
    // Hits come from the run's cache. Failures are never cached, so a later call for the same text
    // tries again.
    auto it = valid_.find(szList);
    if (it != valid_.end()) {
        *pValid = it->second;
        return true;
    }
    // The facts are read once, at the run's first uncached list, and reused for every later list.
    if (!blFacts_) {
        if (QORVUserValidListFactsGet(pUserDB_, pGroupDB_, &facts_) != 0) {
            return false;
        }
        blFacts_ = true;
    }
    char *pOut = nullptr;
    size_t cbOut = 0;
    if (QORVUserGetValidUserListWithFacts(szList, &pOut, &cbOut, pGroupDB_, pUserDB_, &facts_) != 0) {
        free(pOut);
        return false;
    }
    *pValid = pOut;
    free(pOut);
    valid_.emplace(szList, *pValid);
    return true;
}

bool Lock::Take(uint32_t uLock, int timeout)
{
    if (QLIBCFileLock(uLock, timeout) != 0) {
        QLIB_ERR_SET(ERR_LOCK);
        return false;
    }
    // Only the lock bits are kept, without the operation bits, because these are what the unlock
    // takes.
    uMask_ = uLock & ~static_cast<uint32_t>(QLIB_LOCK_OP_MASK);
    return true;
}

void Lock::Release()
{
    // A zero mask means nothing is held, so a second Release, or the destructor after one, does
    // nothing.
    if (uMask_ == 0) {
        return;
    }
    if (QLIBCFileUnlock(uMask_) != 0) {
        QLIB_ERR_SET(ERR_UNLOCK);
    }
    uMask_ = 0;
}

bool IsUsbPath(const char *szPath)
{
    // 10 is the length of "/volumeUSB", so this is a prefix test and "/volumeUSB2/x" matches too.
    return szPath && strncmp(szPath, "/volumeUSB", 10) == 0;
}

bool IsSataPath(const char *szPath)
{
    return szPath && strncmp(szPath, "/volumeSATA", 11) == 0;
}

int ShareOnVolumeKind(const char *szName, const char *szPrefix)
{
    PQORVSHARE pShare = nullptr;
    // A failed lookup reads as "not on that volume".
    if (QORVShareGet(szName, &pShare) != 0) {
        QORVShareFree(pShare);
        return 0;
    }
    int ret = strncmp(pShare->szPath, szPrefix, strlen(szPrefix)) == 0 ? 1 : 0;
    QORVShareFree(pShare);
    return ret;
}

} // namespace share
