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
#include "qlib_str.h"
#include "qlib_szlist.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

namespace
{

struct ListFree {
    void operator()(QLIBSZLIST *psl) const { QLIBCSzListFree(psl); }
};
using ListPtr = std::unique_ptr<QLIBSZLIST, ListFree>;
struct UserFree {
    void operator()(QORVUSER *p) const { QORVUserFree(p); }
};

// What the records of a few keys were before the change, the privilege
// lists besides the text and uid records.
class Snapshot : public accounts::RecordSnapshot {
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

} // namespace

int QORVUserDBSet(PQORVUSERDB pUserDB, const char *szOldKey, int cbOldKeyLen, PQORVUSER pUser)
{
    if (!pUserDB || !pUser || !pUserDB->pPWDName || !pUserDB->pPWDUID || !pUserDB->pPWDSMB ||
        !pUserDB->pPWDQorvser || !pUserDB->pPWDShadow || !pUserDB->pPWDAppPrivilege ||
        (szOldKey && cbOldKeyLen < 0)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    long nMinDays = pUser->iChangeLocked == 1 ? 100000 : 0;
    if (!QORVUserNameIsValid(pUser->szName)) {
        QLIB_ERR_SET(ERR_BAD_USER_NAME);
        return -1;
    }
    if (AccountTypeOfName(pUser->szName) != QORV_ACCOUNT_LOCAL) {
        return -1;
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
        return -1;
    }
    const std::string name = pUser->szName;
    std::string newKey;
    if (!accounts::UpperName(pUser->szName, QORV_USER_KEY_SIZE, &newKey)) {
        QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed [%s]", pUser->szName);
        return -1;
    }

    // The user as it stands.
    const bool blChange = szOldKey != nullptr;
    std::string oldKey;
    std::unique_ptr<QORVUSER, UserFree> pOld;
    std::vector<std::string> oldSmbFields;
    ListPtr pslPriv;
    if (!blChange) {
        if (QORVUserDBCheckExists(pUserDB, newKey.c_str(), static_cast<int>(newKey.size()), nullptr, 0) == 1) {
            QLIB_ERR_SET(ERR_USER_EXISTS);
            return -1;
        }
        if (QLIBCErrGet() != ERR_NO_SUCH_USER) {
            return -1;
        }
    } else {
        oldKey.assign(szOldKey, strnlen(szOldKey, static_cast<size_t>(cbOldKeyLen)));
        PQORVUSER pRead = nullptr;
        if (QORVUserDBGet(pUserDB, oldKey.c_str(), &pRead) != 0) {
            QORVUserFree(pRead);
            QLIB_ERR_SET(ERR_NO_SUCH_USER);
            return -1;
        }
        pOld.reset(pRead);
        std::string smbLine;
        if (accounts::GetText(pUserDB->pPWDSMB, oldKey, &smbLine) == 0) {
            oldSmbFields = UserSplitLine(smbLine.c_str());
            if (oldSmbFields.size() != 7) {
                QLIB_ERR_SET(ERR_BAD_FORMAT);
                return -1;
            }
        } else if (QLIBCErrGet() != ERR_NOT_FOUND) {
            return -1;
        }
        pslPriv.reset(QLIBCListDBGetEx(pUserDB->pPWDAppPrivilege, oldKey.c_str(), 0));
        if (!pslPriv && QLIBCErrGet() != ERR_NOT_FOUND) {
            return -1;
        }
    }

    // Every record of the new state, before anything is written.
    const std::string home = TextOr(pUser->szDir, ("/var/services/homes/" + name).c_str());
    const std::string shell = TextOr(pUser->szShell, "/bin/csh");
    const std::string passwd = pUser->szPasswd ? pUser->szPasswd : "";
    const std::string mail = pUser->szMail ? pUser->szMail : "";
    const char *szGecos = pUser->szGecos ? pUser->szGecos : "";
    std::string gecos(2 * strlen(szGecos) + 1, '\0');
    int cchGecos = QLIBCStrEncodeColon(szGecos, gecos.data(), gecos.size());
    if (cchGecos < 0) {
        return -1;
    }
    gecos.resize(static_cast<size_t>(cchGecos));

    QORVUSER packed = *pUser;
    packed.szGecos = gecos.data();
    packed.szDir = const_cast<char *>(home.c_str());
    packed.szShell = const_cast<char *>(shell.c_str());
    char *pBuf = nullptr;
    int cbBuf = 0;
    int cbLine = QORVUserDBPack(&packed, &pBuf, &cbBuf);
    std::string passwdLine = cbLine > 0 ? std::string(pBuf) : std::string();
    free(pBuf);
    if (cbLine < 0) {
        return -1;
    }

    bool blHashKept = false;
    const char *szHash = nullptr;
    if (!blChange) {
        szHash = SzSDKIWrapMD5Encrypt(passwd.c_str(), "");
    } else if (passwd == pOld->szPasswd) {
        szHash = pOld->szPasswd;
        blHashKept = true;
    } else if (QORVUserIsPasswdMD5Encrypt(pOld->szPasswd)) {
        szHash = SzSDKIWrapMD5Encrypt(passwd.c_str(), pOld->szPasswd);
    } else {
        // An account that never had a password ("*", "!", ...) has no salt
        // to keep: its first one is made as for a new account.
        szHash = SzSDKIWrapMD5Encrypt(passwd.c_str(), "");
    }
    if (!szHash) {
        QLIB_LOGERR("SzSDKIWrapMD5Encrypt failed. qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    const std::string hash = szHash;

    time_t now = time(nullptr);
    std::string shadowLine =
        pUser->iExpireDay >= 0
            ? Format("%s:%s:%ld:%ld:%d:7::%ld:", name.c_str(), hash.c_str(), static_cast<long>(now / 86400), nMinDays,
                     99999, static_cast<long>(pUser->iExpireDay))
            : Format("%s:%s:%ld:%ld:%d:7:::", name.c_str(), hash.c_str(), static_cast<long>(now / 86400), nMinDays,
                     99999);

    // A kept password keeps its LM and NT fields. Without them they cannot
    // be made (the stored hash is no password): Samba's "no hash" then.
    char szLM[QORV_USER_HASH_HEX_SIZE];
    char szNT[QORV_USER_HASH_HEX_SIZE];
    if (blHashKept && !oldSmbFields.empty()) {
        snprintf(szLM, sizeof(szLM), "%s", oldSmbFields[2].c_str());
        snprintf(szNT, sizeof(szNT), "%s", oldSmbFields[3].c_str());
    } else if (blHashKept) {
        UserNoHashHex(szLM);
        memcpy(szNT, szLM, sizeof(szNT));
    } else {
        UserDBLMHashHexGet(passwd.c_str(), szLM);
        UserDBNTHashHexGet(passwd.c_str(), szNT);
    }
    std::string smbLine = Format("%s:%d:%s:%s:[U          ]:LCT-%08X:", name.c_str(), pUser->uid, szLM, szNT,
                                 static_cast<unsigned>(now));
    explicit_bzero(szLM, sizeof(szLM));
    explicit_bzero(szNT, sizeof(szNT));
    std::string miscLine = name + ":0:" + mail;
    const std::string uidKey = UserUidKey(static_cast<unsigned>(pUser->uid));
    for (const std::string *pLine : {&passwdLine, &shadowLine, &smbLine, &miscLine}) {
        if (pLine->size() + 1 > static_cast<size_t>(QORV_USER_LINE_SIZE)) {
            QLIB_ERR_SET(ERR_BUFFER_SIZE);
            return -1;
        }
        if (accounts::HoldsLineEnd(*pLine)) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
    }

    // What the records were, for the way back.
    Snapshot before(pUserDB);
    std::vector<std::string> keys;
    if (blChange) {
        keys.push_back(oldKey);
    }
    if (!blChange || newKey != oldKey) {
        keys.push_back(newKey);
    }
    for (const std::string &key : keys) {
        for (PQLIBBDB pPart : {pUserDB->pPWDName, pUserDB->pPWDQorvser, pUserDB->pPWDShadow, pUserDB->pPWDSMB}) {
            if (!before.Text(pPart, key)) {
                return -1;
            }
        }
        if (!before.Privilege(key, blChange && key == oldKey ? &pslPriv : nullptr)) {
            return -1;
        }
    }
    if ((blChange && !before.Uid(UserUidKey(static_cast<unsigned>(pOld->uid)))) || !before.Uid(uidKey)) {
        return -1;
    }
    PQLIBSZLIST pslOldPriv = blChange ? before.PrivilegeOf(oldKey) : nullptr;

    bool blWriteUid = true;
    if (blChange && QORVUserDBDelete(pUserDB, oldKey.c_str()) != 0) {
        if (QLIBCErrGet() != ERR_SYSTEM_ACCOUNT || newKey != oldKey) {
            int code = QLIBCErrGet();
            before.Restore();
            QLIB_ERR_SET(code);
            return -1;
        }
        // A system account changes in place and keeps its uid record.
        blWriteUid = false;
    }

    auto fail = [&before](const char *szWhat) {
        int code = QLIBCErrGet();
        QLIB_LOGERR("%s failed. qorverr=0x%04X", szWhat, code);
        before.Restore();
        QLIB_ERR_SET(code);
        return -1;
    };
    if (accounts::SetText(pUserDB->pPWDName, newKey, passwdLine) != 0) {
        int code = QLIBCErrGet();
        QLIB_LOGERR("QLIBCBdbSet pPWDName %s failed. qorverr=0x%04X", newKey.c_str(), code);
        before.Restore();
        QLIB_ERR_SET(code);
        return -1;
    }
    if (blWriteUid && accounts::SetText(pUserDB->pPWDUID, uidKey, newKey) != 0) {
        return fail("QLIBCBdbSet pPWDUID");
    }
    if (accounts::SetText(pUserDB->pPWDQorvser, newKey, miscLine) != 0) {
        return fail("QLIBCBdbSet pPWDQorvser");
    }
    if (pslOldPriv && QLIBCListDBSet1(pUserDB->pPWDAppPrivilege, newKey.c_str(), pslOldPriv, 0) != 0) {
        return fail("QLIBCListDBSet1");
    }
    if (accounts::SetText(pUserDB->pPWDShadow, newKey, shadowLine) != 0) {
        return fail("QLIBCBdbSet pPWDShadow");
    }
    if (accounts::SetText(pUserDB->pPWDSMB, newKey, smbLine) != 0) {
        return fail("QLIBCBdbSet pPWDSMB");
    }
    return 0;
}
