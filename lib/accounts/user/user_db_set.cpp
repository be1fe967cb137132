// Stores a local user: a new one, or a change (also of the name) of one
// that exists. Every record is made first; only then are the old records
// replaced, and when a write fails on the way the records as they were
// are put back, so a failed store never leaves half a user.
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_str.h"
#include "qlib_szlist.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

namespace
{

using ListPtr = SzListPtr;
struct UserFree {
    void operator()(QORVUSER *p) const { QORVUserFree(p); }
};

// What the records of a few keys were before the change, the privilege
// lists besides the text and uid records.
class Snapshot : public accounts::RecordSnapshot
{
  public:
    explicit Snapshot(PQORVUSERDB pUserDB) : db_(pUserDB) {}

    // Remembers a user's privilege list (taken over when given).
    bool Privilege(const std::string &key, ListPtr *pList)
    {
        PQLIBSZLIST psl = pList ? pList->release() : QLIBCListDBGetEx(db_->pPWDAppPrivilege, key.c_str(), 0);
        if (!psl && !pList && QLIBCErrGet() != ERR_NOT_FOUND) {
            return false;
        }
        privs_.push_back({key, ListPtr(psl)});
        return true;
    }
    // Remembers every record of a uid key.
    bool Uid(const std::string &key) { return Ids(db_->pPWDUID, key); }
    // The remembered privilege list of a key, or null.
    PQLIBSZLIST PrivilegeOf(const std::string &key) const
    {
        for (const auto &p : privs_) {
            if (p.key == key) {
                return p.list.get();
            }
        }
        return nullptr;
    }
    // Puts every remembered record back as it was; logs what it cannot.
    void Restore()
    {
        RestoreTexts();
        for (const auto &p : privs_) {
            int ret = p.list ? QLIBCListDBSet1(db_->pPWDAppPrivilege, p.key.c_str(), p.list.get(), 0)
                             : accounts::DeleteText(db_->pPWDAppPrivilege, p.key);
            if (ret != 0) {
                QLIB_LOGERR("restoring the privileges of [%s] failed. qorverr=0x%04X", p.key.c_str(), QLIBCErrGet());
            }
        }
        RestoreIds("uid");
    }

  private:
    struct PrivRecord {
        std::string key;
        ListPtr list;
    };
    PQORVUSERDB db_;
    std::vector<PrivRecord> privs_;
};

std::string Format(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    char *sz = nullptr;
    int cch = vasprintf(&sz, szFormat, args);
    va_end(args);
    std::string text = cch >= 0 ? std::string(sz, static_cast<size_t>(cch)) : std::string();
    free(sz);
    return text;
}

const char *TextOr(const char *sz, const char *szDefault)
{
    return sz && *sz ? sz : szDefault;
}

// Refuses what may not be stored: a missing part, a name no local user
// may have, and a field that would break its line.
bool CheckRecord(PQORVUSERDB pUserDB, const char *szOldKey, int cbOldKeyLen, PQORVUSER pUser)
{
    if (!pUserDB || !pUser || !pUserDB->pPWDName || !pUserDB->pPWDUID || !pUserDB->pPWDSMB || !pUserDB->pPWDQorvser ||
        !pUserDB->pPWDShadow || !pUserDB->pPWDAppPrivilege || (szOldKey && cbOldKeyLen < 0)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return false;
    }
    if (!QORVUserNameIsValid(pUser->szName)) {
        QLIB_ERR_SET(ERR_BAD_USER_NAME);
        return false;
    }
    // Domain and directory accounts live in their own lists. The name
    // check above already refuses their backslash and '@'; should it ever
    // let one through, the refusal still says why.
    if (AccountTypeOfName(pUser->szName) != QORV_ACCOUNT_LOCAL) {
        QLIB_ERR_SET(ERR_BAD_USER_NAME);
        return false;
    }
    // A shell, home folder or mail address holding ':' or a control
    // character would split its record or start the line of another
    // account. The description's colon encoding leaves line ends as they
    // are, so those are refused in it.
    if (accounts::HoldsColonOrControl(TextOr(pUser->szShell, "")) ||
        accounts::HoldsColonOrControl(TextOr(pUser->szDir, "")) ||
        accounts::HoldsColonOrControl(TextOr(pUser->szMail, "")) ||
        accounts::HoldsLineEnd(TextOr(pUser->szGecos, ""))) {
        QLIB_LOGERR("a field of [%s] would split its account line", pUser->szName);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return false;
    }
    return true;
}

// The user as it stands before a change.
struct OldUser {
    std::string key;
    std::unique_ptr<QORVUSER, UserFree> pUser;
    std::vector<std::string> smbFields; // empty when there is no Samba line
    ListPtr pslPriv;
};

// A new user must not exist yet; a changed one must, and its Samba line
// and privileges are read for what the change keeps.
bool ReadOldUser(PQORVUSERDB pUserDB, const char *szOldKey, int cbOldKeyLen, const std::string &newKey, OldUser *pOld)
{
    if (!szOldKey) {
        if (QORVUserDBCheckExists(pUserDB, newKey.c_str(), static_cast<int>(newKey.size()), nullptr, 0) == 1) {
            QLIB_ERR_SET(ERR_USER_EXISTS);
            return false;
        }
        return QLIBCErrGet() == ERR_NO_SUCH_USER;
    }
    pOld->key.assign(szOldKey, strnlen(szOldKey, static_cast<size_t>(cbOldKeyLen)));
    PQORVUSER pRead = nullptr;
    if (QORVUserDBGet(pUserDB, pOld->key.c_str(), &pRead) != 0) {
        QORVUserFree(pRead);
        QLIB_ERR_SET(ERR_NO_SUCH_USER);
        return false;
    }
    pOld->pUser.reset(pRead);
    std::string smbLine;
    if (accounts::GetText(pUserDB->pPWDSMB, pOld->key, &smbLine) == 0) {
        pOld->smbFields = UserSplitLine(smbLine.c_str());
        if (pOld->smbFields.size() != 7) {
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            return false;
        }
    } else if (QLIBCErrGet() != ERR_NOT_FOUND) {
        return false;
    }
    pOld->pslPriv.reset(QLIBCListDBGetEx(pUserDB->pPWDAppPrivilege, pOld->key.c_str(), 0));
    return pOld->pslPriv || QLIBCErrGet() == ERR_NOT_FOUND;
}

// Every record of the new state, made before anything is written.
struct NewRecords {
    std::string passwdLine;
    std::string shadowLine;
    std::string smbLine;
    std::string miscLine;
    std::string uidKey;
};

// The passwd line, with the defaults the record leaves out filled in and
// the description colon-encoded.
bool PasswdLine(const QORVUSER &user, std::string *pLine)
{
    const std::string name = user.szName;
    const std::string home = TextOr(user.szDir, ("/var/services/homes/" + name).c_str());
    const std::string shell = TextOr(user.szShell, "/bin/csh");
    const char *szGecos = user.szGecos ? user.szGecos : "";
    std::string gecos(2 * strlen(szGecos) + 1, '\0');
    int cchGecos = QLIBCStrEncodeColon(szGecos, gecos.data(), gecos.size());
    if (cchGecos < 0) {
        return false;
    }
    gecos.resize(static_cast<size_t>(cchGecos));

    QORVUSER packed = user;
    packed.szGecos = gecos.data();
    packed.szDir = const_cast<char *>(home.c_str());
    packed.szShell = const_cast<char *>(shell.c_str());
    char *pBuf = nullptr;
    int cbBuf = 0;
    int cbLine = QORVUserDBPack(&packed, &pBuf, &cbBuf);
    *pLine = cbLine > 0 ? std::string(pBuf) : std::string();
    free(pBuf);
    return cbLine >= 0;
}

// The password hash: a stored hash handed back unchanged stays, a new
// password keeps the old hash's salt. Sets *pblKept when the hash stayed.
bool PasswordHash(const std::string &passwd, const OldUser &old, std::string *pHash, bool *pblKept)
{
    *pblKept = old.pUser && passwd == old.pUser->szPasswd;
    if (*pblKept) {
        *pHash = old.pUser->szPasswd;
        return true;
    }
    // A new account, or one that never had a password ("*", "!", ...), has
    // no salt to keep: its first hash gets a new one.
    const char *szSalt = old.pUser && QORVUserIsPasswdMD5Encrypt(old.pUser->szPasswd) ? old.pUser->szPasswd : "";
    const char *szHash = SzSDKIWrapMD5Encrypt(passwd.c_str(), szSalt);
    if (!szHash) {
        QLIB_LOGERR("SzSDKIWrapMD5Encrypt failed. qorverr=0x%04X", QLIBCErrGet());
        return false;
    }
    *pHash = szHash;
    return true;
}

bool BuildRecords(const QORVUSER &user, const OldUser &old, NewRecords *pNew)
{
    if (!PasswdLine(user, &pNew->passwdLine)) {
        return false;
    }
    const std::string name = user.szName;
    const std::string passwd = user.szPasswd ? user.szPasswd : "";
    const std::string mail = user.szMail ? user.szMail : "";
    std::string hash;
    bool blHashKept = false;
    if (!PasswordHash(passwd, old, &hash, &blHashKept)) {
        return false;
    }

    time_t now = time(nullptr);
    long nMinDays = user.iChangeLocked == 1 ? 100000 : 0;
    pNew->shadowLine = user.iExpireDay >= 0
                           ? Format("%s:%s:%ld:%ld:%d:7::%ld:", name.c_str(), hash.c_str(),
                                    static_cast<long>(now / 86400), nMinDays, 99999, static_cast<long>(user.iExpireDay))
                           : Format("%s:%s:%ld:%ld:%d:7:::", name.c_str(), hash.c_str(), static_cast<long>(now / 86400),
                                    nMinDays, 99999);

    // A kept password keeps its LM and NT fields. Without them they cannot
    // be made (the stored hash is no password): Samba's "no hash" then.
    char szLM[QORV_USER_HASH_HEX_SIZE];
    char szNT[QORV_USER_HASH_HEX_SIZE];
    if (blHashKept && !old.smbFields.empty()) {
        // A stored field longer than a hash is no hash of ours: cut to size
        // it would become another one.
        if (!UserCopyOut(old.smbFields[2].c_str(), szLM, sizeof(szLM)) ||
            !UserCopyOut(old.smbFields[3].c_str(), szNT, sizeof(szNT))) {
            explicit_bzero(szLM, sizeof(szLM));
            QLIB_LOGERR("the Samba line of [%s] holds no hash", old.key.c_str());
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            return false;
        }
    } else if (blHashKept) {
        UserNoHashHex(szLM);
        memcpy(szNT, szLM, sizeof(szNT));
    } else {
        UserDBLMHashHexGet(passwd.c_str(), szLM);
        UserDBNTHashHexGet(passwd.c_str(), szNT);
    }
    pNew->smbLine =
        Format("%s:%d:%s:%s:[U          ]:LCT-%08X:", name.c_str(), user.uid, szLM, szNT, static_cast<unsigned>(now));
    explicit_bzero(szLM, sizeof(szLM));
    explicit_bzero(szNT, sizeof(szNT));
    pNew->miscLine = name + ":0:" + mail;
    pNew->uidKey = UserUidKey(static_cast<unsigned>(user.uid));
    for (const std::string *pLine : {&pNew->passwdLine, &pNew->shadowLine, &pNew->smbLine, &pNew->miscLine}) {
        if (pLine->size() + 1 > static_cast<size_t>(QORV_USER_LINE_SIZE)) {
            QLIB_ERR_SET(ERR_BUFFER_SIZE);
            return false;
        }
        if (accounts::HoldsLineEnd(*pLine)) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return false;
        }
    }
    return true;
}

// Remembers the records of the old and the new name and of both uids, for
// the way back. The old privilege list is taken over from *pOld.
bool TakeSnapshot(Snapshot *pBefore, PQORVUSERDB pUserDB, OldUser *pOld, const std::string &newKey,
                  const std::string &uidKey)
{
    const bool blChange = pOld->pUser != nullptr;
    std::vector<std::string> keys;
    if (blChange) {
        keys.push_back(pOld->key);
    }
    if (!blChange || newKey != pOld->key) {
        keys.push_back(newKey);
    }
    for (const std::string &key : keys) {
        for (PQLIBBDB pPart : {pUserDB->pPWDName, pUserDB->pPWDQorvser, pUserDB->pPWDShadow, pUserDB->pPWDSMB}) {
            if (!pBefore->Text(pPart, key)) {
                return false;
            }
        }
        if (!pBefore->Privilege(key, blChange && key == pOld->key ? &pOld->pslPriv : nullptr)) {
            return false;
        }
    }
    return !(blChange && !pBefore->Uid(UserUidKey(static_cast<unsigned>(pOld->pUser->uid)))) && pBefore->Uid(uidKey);
}

// Replaces the old records by the new ones; any failed write puts back
// what the snapshot holds, keeping the failure's code.
int WriteRecords(PQORVUSERDB pUserDB, const OldUser &old, const std::string &newKey, const NewRecords &rec,
                 Snapshot &before)
{
    const bool blChange = old.pUser != nullptr;
    PQLIBSZLIST pslOldPriv = blChange ? before.PrivilegeOf(old.key) : nullptr;
    auto fail = [&before](int code) {
        before.Restore();
        QLIB_ERR_SET(code);
        return -1;
    };
    auto failLogged = [&fail](const char *szWhat) {
        int code = QLIBCErrGet();
        QLIB_LOGERR("%s failed. qorverr=0x%04X", szWhat, code);
        return fail(code);
    };

    bool blWriteUid = true;
    if (blChange && QORVUserDBDelete(pUserDB, old.key.c_str()) != 0) {
        if (QLIBCErrGet() != ERR_SYSTEM_ACCOUNT || newKey != old.key) {
            return fail(QLIBCErrGet());
        }
        // A system account changes in place and keeps its uid record.
        blWriteUid = false;
    }
    if (accounts::SetText(pUserDB->pPWDName, newKey, rec.passwdLine) != 0) {
        int code = QLIBCErrGet();
        QLIB_LOGERR("QLIBCBdbSet pPWDName %s failed. qorverr=0x%04X", newKey.c_str(), code);
        return fail(code);
    }
    if (blWriteUid && accounts::SetText(pUserDB->pPWDUID, rec.uidKey, newKey) != 0) {
        return failLogged("QLIBCBdbSet pPWDUID");
    }
    if (accounts::SetText(pUserDB->pPWDQorvser, newKey, rec.miscLine) != 0) {
        return failLogged("QLIBCBdbSet pPWDQorvser");
    }
    if (pslOldPriv && QLIBCListDBSet1(pUserDB->pPWDAppPrivilege, newKey.c_str(), pslOldPriv, 0) != 0) {
        return failLogged("QLIBCListDBSet1");
    }
    if (accounts::SetText(pUserDB->pPWDShadow, newKey, rec.shadowLine) != 0) {
        return failLogged("QLIBCBdbSet pPWDShadow");
    }
    if (accounts::SetText(pUserDB->pPWDSMB, newKey, rec.smbLine) != 0) {
        return failLogged("QLIBCBdbSet pPWDSMB");
    }
    return 0;
}

} // namespace

int QORVUserDBSet(PQORVUSERDB pUserDB, const char *szOldKey, int cbOldKeyLen, PQORVUSER pUser)
{
    if (!CheckRecord(pUserDB, szOldKey, cbOldKeyLen, pUser)) {
        return -1;
    }
    std::string newKey;
    if (!accounts::UpperName(pUser->szName, QORV_USER_KEY_SIZE, &newKey)) {
        QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed [%s]", pUser->szName);
        return -1;
    }
    OldUser old;
    if (!ReadOldUser(pUserDB, szOldKey, cbOldKeyLen, newKey, &old)) {
        return -1;
    }
    NewRecords rec;
    if (!BuildRecords(*pUser, old, &rec)) {
        return -1;
    }
    Snapshot before(pUserDB);
    if (!TakeSnapshot(&before, pUserDB, &old, newKey, rec.uidKey)) {
        return -1;
    }
    return WriteRecords(pUserDB, old, newKey, rec, before);
}
