// What the user operations share inside: the part table, uid keys, the
// open of the six parts at a prefix and the build steps of the passwd
// file, the uid index and the privilege file.
#include "qorv_user_int.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_str.h"
#include "qlib_szlist.h"
#include "qorv_smbhash.h"

// Entry i must name the part that UserDbPart(pUserDB, i) returns, so the two keep the same order;
// index USER_DB_UID_INDEX (4) is the uid part.
const char *const g_rgszUserDbSuffix[USER_DB_NPARTS] = {
    QORV_USER_DB_SUFFIX_NAME, QORV_USER_DB_SUFFIX_MISC, QORV_USER_DB_SUFFIX_SHADOW,
    QORV_USER_DB_SUFFIX_SMB,  QORV_USER_DB_SUFFIX_UID,  QORV_USER_DB_SUFFIX_APPPRIV,
};

// Any index outside 0 to 4, negative ones included, yields the app-privilege field.
PQLIBBDB *UserDbPart(PQORVUSERDB pUserDB, int i)
{
    switch (i) {
    case 0:
        return &pUserDB->pPWDName;
    case 1:
        return &pUserDB->pPWDQorvser;
    case 2:
        return &pUserDB->pPWDShadow;
    case 3:
        return &pUserDB->pPWDSMB;
    case 4:
        return &pUserDB->pPWDUID;
    default:
        return &pUserDB->pPWDAppPrivilege;
    }
}

std::string UserUidKey(unsigned uid)
{
    // Zero padding makes byte order match number order: uid 1000 gives "0000000000001000", which
    // sorts before "0000000000020000" for uid 20000.
    char szKey[32];
    (void)snprintf(szKey, sizeof(szKey), "%016u", uid);
    return szKey;
}

int UserDBOpenFiles(PQORVUSERDB *ppUserDB, const char *szPrefix)
{
    PQORVUSERDB pNew = static_cast<PQORVUSERDB>(calloc(1, sizeof(QORVUSERDB)));
    if (!pNew) {
        QLIB_LOGERR("errno=%d/%m, malloc failed", errno);
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    PQLIBBDB *rgppPart[USER_DB_NPARTS];
    for (int i = 0; i < USER_DB_NPARTS; ++i) {
        rgppPart[i] = UserDbPart(pNew, i);
    }
    // The second argument is true only for the live prefix, and it decides whether missing parts
    // are left out or created.
    int ret = QLIBCBdbPartsOpen(szPrefix, strcmp(szPrefix, QORV_USER_DB_PREFIX) == 0, g_rgszUserDbSuffix, rgppPart,
                                USER_DB_NPARTS, USER_DB_UID_INDEX);
    // On failure both the half-opened new handle and the caller's old one are closed, and
    // *ppUserDB is nulled so it never points at a closed handle.
    if (ret < 0) {
        QORVUserDBClose(pNew);
        QORVUserDBClose(*ppUserDB);
        *ppUserDB = nullptr;
        return -1;
    }
    // The old handle is closed only once the new one has opened.
    QORVUserDBClose(*ppUserDB);
    *ppUserDB = pNew;
    return ret;
}

int UserDBPasswdBuild(PQLIBBDB pNameDb, PQLIBBDB pUidDb)
{
    if (!pNameDb || !pUidDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string key;
    return accounts::ForEachDataLine(QORV_PASSWD_FILE, "feof failed.", [&](char *pLine, size_t) {
        char *pColon1 = nullptr;
        char *pColon2 = nullptr;
        char *pColon3 = nullptr;
        // Lines that SplitIdLine rejects are skipped, not treated as errors.
        if (!accounts::SplitIdLine(pLine, &pColon1, &pColon2, &pColon3)) {
            return 0;
        }
        std::string name(pLine, static_cast<size_t>(pColon1 - pLine));
        // The key is the name as UpperName converts it, bounded by QORV_USER_KEY_SIZE + 1. A
        // failed conversion fails the whole build.
        if (!accounts::UpperName(name.c_str(), QORV_USER_KEY_SIZE + 1, &key)) {
            QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed [%s]", name.c_str());
            return -1;
        }
        const char *szUid = pColon2 + 1;
        errno = 0;
        char *pEnd = nullptr;
        unsigned long ulUid = strtoul(szUid, &pEnd, 10);
        // strtoul returns 0 for text with no digits, so a 0 counts only when the field starts with
        // '0'. Overflow (errno) and values above 32 bits are rejected too.
        if (errno != 0 || ulUid > 0xFFFFFFFFUL || (ulUid == 0 && szUid[0] != '0')) {
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            return -1;
        }
        // The name part maps key to the whole passwd line, and the uid part maps the 16-digit uid
        // key to the name key, so a uid leads to its name and then to its line.
        if (accounts::SetText(pNameDb, key, pLine) != 0 ||
            accounts::SetText(pUidDb, UserUidKey(static_cast<unsigned>(ulUid)), key) != 0) {
            QLIB_LOGERR("QLIBCBdbSet() failed! qorverr=0x%04X", QLIBCErrGet());
            return -1;
        }
        return 0;
    });
}

int UserDBNextUidBuild(PQLIBBDB pUidDb)
{
    if (!pUidDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string number;
    // found is below 0 on a read error, 0 when the marker is absent and positive when its number
    // was read.
    int found = accounts::IndexMarkerText(QORV_USER_CONF_FILE, QORV_USER_UID_INDEX_MARKER, &number);
    if (found < 0) {
        return -1;
    }
    long nIndex = found ? strtol(number.c_str(), nullptr, 10) : -1;
    // Only an index within [QORV_UID_FIRST, QORV_UID_LAST] is passed on. A missing marker (nIndex
    // -1) or an out-of-range number passes false and 0.
    bool blIndex = nIndex >= QORV_UID_FIRST && nIndex <= QORV_UID_LAST;
    return accounts::StoreCurrentId(pUidDb, QORV_USER_CURRENT_UID_KEY, QORV_USER_CURRENT_UID_KEY_LEN, blIndex,
                                    blIndex ? static_cast<unsigned>(nIndex) : 0);
}

int UserDBAppPrivBuild(PQLIBBDB pPrivDb)
{
    if (!pPrivDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string decoded;
    return accounts::ForEachDataLine(QORV_APPPRIV_FILE, "feof failed.", [&](char *pLine, size_t cb) {
        // The newline is cut so it does not end up in the last id.
        if (cb > 0 && pLine[cb - 1] == '\n') {
            pLine[--cb] = '\0';
        }
        // Fresh lists are made for each line and freed at the end of the lambda on every path.
        // Field 0 is the user name and the rest are its ids.
        PQLIBSZLIST pslFields = QLIBCSzListAlloc(0);
        PQLIBSZLIST pslIds = QLIBCSzListAlloc(0);
        // A line without a name names no user.
        bool blOk =
            pslFields && pslIds && QLIBCStrSep(pLine, ":", &pslFields) >= 1 && *QLIBCSzListGet(pslFields, 0) != '\0';
        // Each id field is decoded into a buffer one byte longer than the field.
        for (int i = 1; blOk && i < static_cast<int>(pslFields->nItem); ++i) {
            const char *szField = QLIBCSzListGet(pslFields, i);
            decoded.assign(strlen(szField) + 1, '\0');
            int cch = QLIBCStrDecodeColon(szField, decoded.data(), decoded.size());
            // A decode failure leaves blOk true, so the ids decoded before it are still stored,
            // sorted.
            if (cch < 0) {
                break; // the rest of the line is dropped
            }
            decoded.resize(static_cast<size_t>(cch));
            blOk = QLIBCSzListPush(&pslIds, decoded.c_str()) >= 0;
        }
        if (blOk) {
            QLIBCSzListSort(pslIds, QLIBSZLIST_SORT_CASE);
            // A failed store is only logged. The lambda still returns 0, so later lines are read.
            if (QLIBCListDBSet1(pPrivDb, QLIBCSzListGet(pslFields, 0), pslIds, 0) != 0) {
                QLIB_LOGERR("QLIBCListDBSet1 failed. qorverr=0x%04X", QLIBCErrGet());
            }
        }
        QLIBCSzListFree(pslFields);
        QLIBCSzListFree(pslIds);
        return 0;
    });
}

int UserDbUidRecords(PQLIBBDB pUidDb, const std::string &key, std::vector<std::string> *pValues)
{
    return accounts::KeyRecords(pUidDb, key, pValues);
}

// Each ':' ends a field, and the text after the last one is the final field: "a::b" gives a, an
// empty field and b, and "a:" gives a and an empty field.
std::vector<std::string> UserSplitLine(const char *szLine)
{
    std::vector<std::string> fields;
    const char *p = szLine;
    for (;;) {
        const char *pColon = strchr(p, ':');
        if (!pColon) {
            fields.emplace_back(p);
            return fields;
        }
        fields.emplace_back(p, static_cast<size_t>(pColon - p));
        p = pColon + 1;
    }
}

int UserGrowBlock(void **ppBlock, int *pcbBlock, size_t cbNeed)
{
    // A block that is already allocated must come with a positive recorded size, and cbNeed must
    // fit the int size.
    if (!ppBlock || !pcbBlock || (*ppBlock && *pcbBlock <= 0) || cbNeed > INT32_MAX) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // A null block starts from size 0, whatever *pcbBlock holds.
    size_t cbAlloc = *ppBlock ? static_cast<size_t>(*pcbBlock) : 0;
    if (QLIBCCheckAndRealloc(ppBlock, &cbAlloc, cbNeed) != 0) {
        QLIB_LOGERR("QLIBCCheckAndRealloc() failed! qorverr=0x%04X", QLIBCErrGet());
        *pcbBlock = 0;
        return -1;
    }
    *pcbBlock = static_cast<int>(cbAlloc);
    // The whole block is zeroed, old contents included.
    memset(*ppBlock, 0, cbAlloc);
    return 0;
}

UserDbRead::UserDbRead()
{
    // On failure blLocked_ stays false and no open is tried, so Db() is null.
    if (QLIBCFileLock(QLIB_LOCK_PW | QLIB_LOCK_SHARED, 5) != 0) {
        return;
    }
    blLocked_ = true;
    pUserDB_ = QORVUserDBOpen();
    if (!pUserDB_) {
        QLIB_ERR_SET(ERR_OPEN);
    }
}

int UserDbRead::Finish(int ret)
{
    // The error record is captured before closing and unlocking can overwrite it.
    accounts::SavedError saved;
    // Fields are cleared as they are released, so the destructor's Finish(0) after an explicit
    // Finish does nothing.
    if (pUserDB_) {
        QORVUserDBClose(pUserDB_);
        pUserDB_ = nullptr;
    }
    if (blLocked_) {
        blLocked_ = false;
        // A failed unlock overrides ret, even a successful one.
        if (QLIBCFileUnlock(QLIB_LOCK_PW) != 0) {
            QLIB_ERR_SET(ERR_UNLOCK);
            return -1;
        }
    }
    // Only a failing ret gets back the error record it came with.
    if (ret < 0) {
        saved.Restore();
    }
    return ret;
}

bool UserIsHidden(uint32_t uid)
{
    // Uids below QORV_UID_FIRST are hidden except QORV_UID_KEPT. The guest uid is hidden only when
    // the model lacks guest support.
    if (uid < QORV_UID_FIRST && uid != QORV_UID_KEPT) {
        return true;
    }
    return uid == QORV_UID_GUEST && !QORVUserGuestSupport();
}

namespace
{

// A decimal id field of a passwd line ("-1" for domain and directory
// accounts), as its 32 bits. False when it is no number.
bool ParseId(const char *szField, size_t cch, int32_t *pId)
{
    // A field of the usual length is read from the stack.
    char szShort[32];
    std::string text;
    const char *szText = szShort;
    // strtoll needs a terminated text. Fields under 32 bytes are copied to the stack with a NUL,
    // and longer ones go to a string.
    if (cch < sizeof(szShort)) {
        memcpy(szShort, szField, cch);
        szShort[cch] = '\0';
    } else {
        text.assign(szField, cch);
        szText = text.c_str();
    }
    errno = 0;
    char *pEnd = nullptr;
    long long ll = strtoll(szText, &pEnd, 10);
    // The whole field must be a number, with pEnd at the NUL. The range INT32_MIN to UINT32_MAX
    // admits both signed and unsigned spellings.
    if (errno != 0 || pEnd == szText || *pEnd != '\0' || ll < INT32_MIN || ll > UINT32_MAX) {
        return false;
    }
    *pId = static_cast<int32_t>(static_cast<uint32_t>(ll));
    return true;
}

} // namespace

int UserDbForEachListed(PQORVUSERDB pUserDB, int iMask, bool blGid,
                        const std::function<bool(const std::string &, int32_t, int32_t)> &fn)
{
    if (!pUserDB || !pUserDB->pPWDName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQLIBBDB pDb = pUserDB->pPWDName;
    // The first read starts at the first record, and the cursor type is switched to NEXT once that
    // read succeeds.
    if (QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_FIRST) != 0) {
        return -1;
    }
    // One key and one value buffer serve the whole walk.
    void *pKey = nullptr;
    void *pValue = nullptr;
    int cbKey = 0;
    int cbValue = 0;
    bool blStarted = false;
    int nListed = 0;
    int ret = 0;
    std::string name;
    for (;;) {
        // The same pKey and pValue buffers are passed on every read. ERR_DB_END ends the walk
        // normally, and any other error becomes ERR_ENUM_CURSOR.
        if (QLIBCBdbCursorGet(pDb, 1, &pKey, &cbKey, &pValue, &cbValue) != 0) {
            if (QLIBCErrGet() != ERR_DB_END) {
                QLIB_ERR_SET(ERR_ENUM_CURSOR);
                ret = -1;
            }
            break;
        }
        if (!blStarted) {
            blStarted = true;
            QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_NEXT);
        }
        // Keys are stored with their NUL; one without is copied to get one.
        const char *szKey = static_cast<const char *>(pKey);
        // The kind from AccountTypeOfName is tested as a bit against iMask, and records of other
        // kinds are skipped before any parsing.
        if (!(AccountTypeOfName(memchr(szKey, '\0', static_cast<size_t>(cbKey))
                                    ? szKey
                                    : std::string(szKey, static_cast<size_t>(cbKey)).c_str()) &
              iMask)) {
            continue;
        }
        // name:x:uid:gid:...
        const char *szLine = static_cast<const char *>(pValue);
        // strnlen stops at cbValue, so a value without a NUL is still bounded.
        size_t cchLine = strnlen(szLine, static_cast<size_t>(cbValue));
        const char *pEndLine = szLine + cchLine;
        const char *pColon1 = static_cast<const char *>(memchr(szLine, ':', cchLine));
        // Each search covers only the rest of the line, and a missing colon makes every later
        // pointer null.
        const char *pColon2 =
            pColon1 ? static_cast<const char *>(memchr(pColon1 + 1, ':', pEndLine - pColon1 - 1)) : nullptr;
        const char *pUid = pColon2 ? pColon2 + 1 : nullptr;
        const char *pColon3 = pUid ? static_cast<const char *>(memchr(pUid, ':', pEndLine - pUid)) : nullptr;
        int32_t uid = 0;
        int32_t gid = 0;
        // The uid runs to the third colon or to the end of the line. A missing or bad uid fails
        // the whole walk rather than skipping the record.
        if (!pUid || !ParseId(pUid, static_cast<size_t>((pColon3 ? pColon3 : pEndLine) - pUid), &uid)) {
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            ret = -1;
            break;
        }
        // Hidden accounts are skipped before the gid is parsed, so a bad gid there is never seen.
        if (UserIsHidden(static_cast<uint32_t>(uid))) {
            continue;
        }
        // Without blGid the gid is not read and fn gets 0.
        if (blGid) {
            const char *pGid = pColon3 ? pColon3 + 1 : nullptr;
            const char *pColon4 = pGid ? static_cast<const char *>(memchr(pGid, ':', pEndLine - pGid)) : nullptr;
            if (!pGid || !ParseId(pGid, static_cast<size_t>((pColon4 ? pColon4 : pEndLine) - pGid), &gid)) {
                QLIB_ERR_SET(ERR_BAD_FORMAT);
                ret = -1;
                break;
            }
        }
        name.assign(szLine, static_cast<size_t>(pColon1 - szLine));
        // A false from fn ends the walk with -1 and no count.
        if (!fn(name, uid, gid)) {
            ret = -1;
            break;
        }
        ++nListed;
    }
    // Both buffers are freed once, after the loop, on every exit path.
    QLIBCBdbFree(pKey);
    QLIBCBdbFree(pValue);
    return ret < 0 ? -1 : nListed;
}

int UserNssPasswd(const char *szName, uid_t uid, bool blGrow, struct passwd *pPw, std::vector<char> *pBuf)
{
    pBuf->assign(4096, '\0');
    for (int nDoubled = 0;;) {
        struct passwd *pResult = nullptr;
        int err = szName ? getpwnam_r(szName, pPw, pBuf->data(), pBuf->size(), &pResult)
                         : getpwuid_r(uid, pPw, pBuf->data(), pBuf->size(), &pResult);
        // ENOENT counts as not found, the same as a null result with 0.
        if (err == 0 || err == ENOENT) {
            return pResult ? 1 : 0;
        }
        // Any other error, or ERANGE without blGrow, fails with errno set to that error.
        if (err != ERANGE || !blGrow) {
            errno = err;
            QLIB_ERR_SET(ERR_EXEC);
            return -1;
        }
        // After 16 doublings the buffer is 4096 × 2^16 = 268,435,456 bytes, and one more ERANGE
        // fails instead of growing.
        if (nDoubled == 16) {
            if (szName) {
                QLIB_LOGERR("getpwnam_r failed. [%s]. Too many buffer needed.", szName);
            } else {
                QLIB_LOGERR("getpwuid_r failed. [%u]. Too many buffer needed.", static_cast<unsigned>(uid));
            }
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
        ++nDoubled;
        // A throwing doubling is caught and reported as out of memory.
        try {
            pBuf->assign(pBuf->size() * 2, '\0');
        } catch (const std::bad_alloc &) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
    }
}

int UserNssShadow(const char *szName, bool blGrow, struct spwd *pSp, std::vector<char> *pBuf)
{
    pBuf->assign(4096, '\0');
    for (int nDoubled = 0;;) {
        struct spwd *pResult = nullptr;
        int err = getspnam_r(szName, pSp, pBuf->data(), pBuf->size(), &pResult);
        if (err == 0 || err == ENOENT) {
            return pResult ? 1 : 0;
        }
        if (err != ERANGE || !blGrow) {
            errno = err;
            QLIB_ERR_SET(ERR_EXEC);
            return -1;
        }
        if (nDoubled == 16) {
            QLIB_LOGERR("getspnam_r failed. [%s]. Too many buffer needed.", szName);
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
        ++nDoubled;
        try {
            pBuf->assign(pBuf->size() * 2, '\0');
        } catch (const std::bad_alloc &) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
    }
}

bool UserCopyOut(const char *szText, char *szBuf, size_t cbBuf)
{
    // The NUL counts: "abc" needs 4 bytes, so a 3-byte buffer fails with nothing copied.
    size_t cb = strlen(szText) + 1;
    if (cb > cbBuf) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return false;
    }
    memcpy(szBuf, szText, cb);
    return true;
}

bool UserNssFactsOut(const struct passwd &pw, int *pGid, char *szGecos, size_t cbGecos, char *szDir, size_t cbDir,
                     char *szShell, size_t cbShell, int *pChangeLocked, int *pExpireDay)
{
    if (pGid) {
        *pGid = static_cast<int>(pw.pw_gid);
    }
    const struct {
        const char *szText;
        char *szBuf;
        size_t cbBuf;
    } rgTexts[] = {
        {pw.pw_gecos, szGecos, cbGecos},
        {pw.pw_dir, szDir, cbDir},
        {pw.pw_shell, szShell, cbShell},
    };
    for (const auto &t : rgTexts) {
        // Only texts with a buffer and a positive size are copied, and a null text is written as
        // empty. The first text that does not fit stops the rest.
        if (t.szBuf && t.cbBuf > 0 && !UserCopyOut(t.szText ? t.szText : "", t.szBuf, t.cbBuf)) {
            return false;
        }
    }
    // When neither shadow output is asked for, the shadow lookup is skipped.
    if (!pChangeLocked && !pExpireDay) {
        return true;
    }
    // The defaults are set before the lookup, so they stand when the shadow entry is missing or
    // unreadable.
    if (pChangeLocked) {
        *pChangeLocked = 0;
    }
    if (pExpireDay) {
        *pExpireDay = 100000;
    }
    long lLastChange = 0;
    long lMin = 0;
    long lExpire = 0;
    if (UserInfoGetShadowFromNss(pw.pw_name, nullptr, 0, &lLastChange, &lMin, nullptr, nullptr, nullptr, &lExpire) ==
        1) {
        if (pExpireDay) {
            *pExpireDay = static_cast<int>(lExpire);
        }
        // time / 86400 is today's day number. A last change on day 100 with a minimum of 7, read
        // on day 103, gives 3 < 7, so the change is locked.
        if (pChangeLocked && time(nullptr) / 86400 - lLastChange < lMin) {
            *pChangeLocked = 1;
        }
    }
    return true;
}

void UserNoHashHex(char *szHex)
{
    memset(szHex, 'X', 32);
    szHex[32] = '\0';
}

int UserHashHex(int (*pfnHash)(const char *, unsigned char *, size_t), const char *szPasswd, char *szHex)
{
    if (!szHex) {
        return -1;
    }
    // pfnHash gets 64 zeroed bytes, and only the first QORV_SMB_HASH_LEN of them become digits.
    unsigned char rgHash[64] = {};
    if (pfnHash(szPasswd, rgHash, sizeof(rgHash)) != 0) {
        UserNoHashHex(szHex);
        return -1;
    }
    static const char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < QORV_SMB_HASH_LEN; ++i) {
        // The high nibble comes first, in upper case: byte 0xA5 gives "A5".
        szHex[2 * i] = kDigits[rgHash[i] >> 4];
        szHex[2 * i + 1] = kDigits[rgHash[i] & 0x0F];
    }
    szHex[size_t{2} * QORV_SMB_HASH_LEN] = '\0';
    explicit_bzero(rgHash, sizeof(rgHash));
    return 0;
}
