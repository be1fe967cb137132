// Writes the five account files whole from the user database, after every
// change. Each file is written to a temporary file beside it, flushed and
// synced; only when all five are complete are they renamed over the
// account files, so a failure leaves every account file as it was.
//
// The database holds the change the dump was to carry out. While the files
// are not (all) written, the parts' sync times read 0, so whoever opens the
// database next rebuilds it from the files: a change the dump could not
// write never reaches the files later, after its caller was told it failed.
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_privilege.h"
#include "qorv_user.h"
#include "qorv_user_int.h"
#include "qorv_win.h"

namespace
{

enum { TMP_PASSWD, TMP_SHADOW, TMP_CONF, TMP_SMB, TMP_PRIV, TMP_COUNT };

// The workgroup of the domain the system is a member of, or "" when it is
// none (or the workgroup cannot be read), upper-cased like the keys.
std::string MemberWorkgroup()
{
    char szDomain[256];
    int blMember = 0;
    if (WINIQuery1(szDomain, sizeof(szDomain), &blMember, nullptr) != 0 || !blMember) {
        return "";
    }
    char szWorkgroup[256];
    std::string upper;
    if (QORVWinWorkgroupGet(szWorkgroup, sizeof(szWorkgroup)) != 0 || !*szWorkgroup ||
        !accounts::UpperName(szWorkgroup, sizeof(szWorkgroup), &upper)) {
        return "";
    }
    return upper;
}

// A cursor walk over a part from its first record, marks skipped.
class Walk {
public:
    explicit Walk(PQLIBBDB pDb) : pDb_(pDb) {}
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;
    ~Walk()
    {
        QLIBCBdbFree(pKey_);
        QLIBCBdbFree(pValue_);
    }
    bool Start()
    {
        if (QLIBCBdbCursorSetType(pDb_, QLIB_BDB_CURSOR_FIRST) != 0) {
            QLIB_LOGERR("QLIBCBdbCursorSetType() failed, qorverr=0x%04X", QLIBCErrGet());
            return false;
        }
        return true;
    }
    // The next record; false at the end (Ended()) or on a failure.
    bool Next()
    {
        if (QLIBCBdbCursorGet(pDb_, 1, &pKey_, &cbKey_, &pValue_, &cbValue_) != 0) {
            ended_ = QLIBCErrGet() == ERR_DB_END;
            if (!ended_) {
                QLIB_LOGERR("QLIBCBdbCursorGet() failed! qorverr=0x%04X", QLIBCErrGet());
            }
            return false;
        }
        if (!started_ && QLIBCBdbCursorSetType(pDb_, QLIB_BDB_CURSOR_NEXT) != 0) {
            QLIB_LOGERR("QLIBCBdbCursorSetType() failed. qorverr=0x%04X", QLIBCErrGet());
            return false;
        }
        started_ = true;
        return true;
    }
    bool Ended() const { return ended_; }
    std::string KeyText() const
    {
        const char *p = static_cast<const char *>(pKey_);
        return std::string(p, strnlen(p, static_cast<size_t>(cbKey_)));
    }
    std::string ValueText() const
    {
        const char *p = static_cast<const char *>(pValue_);
        return std::string(p, strnlen(p, static_cast<size_t>(cbValue_)));
    }
    const void *Value() const { return pValue_; }
    int ValueSize() const { return cbValue_; }

private:
    PQLIBBDB pDb_;
    void *pKey_ = nullptr;
    void *pValue_ = nullptr;
    int cbKey_ = 0;
    int cbValue_ = 0;
    bool started_ = false;
    bool ended_ = false;
};

// Writes the record of a key in a part as one line. False on a read error
// (an absent record is skipped, logged when szAbsentLog is given).
bool WriteRecord(accounts::TempWriter &w, PQLIBBDB pDb, const std::string &key, const char *szPart, bool blLogAbsent)
{
    std::string line;
    if (accounts::GetText(pDb, key, &line) == 0) {
        w.Write(line + "\n");
        return true;
    }
    if (QLIBCErrGet() != ERR_NOT_FOUND) {
        QLIB_LOGERR("QLIBCBdbGet(pUserDb->%s) [%s] failed. qorverr=0x%04X", szPart, key.c_str(), QLIBCErrGet());
        return false;
    }
    if (blLogAbsent) {
        QLIB_LOGERR("QLIBCBdbGet(pUserDb->%s) [%s] failed. qorverr=0x%04X", szPart, key.c_str(), QLIBCErrGet());
    }
    return true;
}

bool WriteUsers(PQORVUSERDB pUserDB, accounts::TempWriter *rgTmp)
{
    Walk walk(pUserDB->pPWDUID);
    if (!walk.Start()) {
        return false;
    }
    // Two lines of one name (in any case) in "/etc/passwd" leave two uid
    // records naming one user: it is written once.
    std::unordered_set<std::string> written;
    while (walk.Next()) {
        std::string key = walk.ValueText();
        if (AccountTypeOfName(key.c_str()) != QORV_ACCOUNT_LOCAL || !written.insert(key).second) {
            continue;
        }
        if (!WriteRecord(rgTmp[TMP_PASSWD], pUserDB->pPWDName, key, "pPWDName", true) ||
            !WriteRecord(rgTmp[TMP_SHADOW], pUserDB->pPWDShadow, key, "pPWDShadow", true) ||
            !WriteRecord(rgTmp[TMP_CONF], pUserDB->pPWDQorvser, key, "pPWDQorvser", false) ||
            !WriteRecord(rgTmp[TMP_SMB], pUserDB->pPWDSMB, key, "pPWDSMB", false)) {
            return false;
        }
    }
    return walk.Ended();
}

bool WritePrivileges(PQORVUSERDB pUserDB, accounts::TempWriter &w)
{
    // The lists of another domain's users are left out: the keys are
    // upper-cased, so the domain is compared with the upper-cased workgroup.
    std::string workgroup = MemberWorkgroup();
    Walk walk(pUserDB->pPWDAppPrivilege);
    if (!walk.Start()) {
        return false;
    }
    while (walk.Next()) {
        std::string key = walk.KeyText();
        if (key.empty() || walk.ValueSize() <= 0) {
            continue;
        }
        size_t pos = key.find('\\');
        if (!workgroup.empty() && pos != std::string::npos && key.compare(0, pos, workgroup) != 0) {
            continue;
        }
        PQLIBSZLIST psl = QLIBCListDBUnpack(walk.Value(), static_cast<size_t>(walk.ValueSize()));
        if (!psl) {
            QLIB_LOGERR("the privilege list of [%s] cannot be read, qorverr=0x%04X", key.c_str(), QLIBCErrGet());
            continue;
        }
        errno = 0;
        if (QLIBUserPrivilegeDumpFp(w.Stream(), key.c_str(), psl) != 0 || ferror(w.Stream())) {
            w.NoteError(errno);
        }
        QLIBCSzListFree(psl);
    }
    return walk.Ended();
}

} // namespace

int QORVUserDBDump(PQORVUSERDB pUserDB)
{
    if (!pUserDB || !pUserDB->pPWDName || !pUserDB->pPWDUID || !pUserDB->pPWDSMB || !pUserDB->pPWDQorvser ||
        !pUserDB->pPWDShadow || !pUserDB->pPWDAppPrivilege) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQLIBBDB rgpParts[] = {pUserDB->pPWDName,    pUserDB->pPWDUID,    pUserDB->pPWDSMB,
                           pUserDB->pPWDQorvser, pUserDB->pPWDShadow, pUserDB->pPWDAppPrivilege};
    accounts::TempWriter rgTmp[TMP_COUNT];
    auto fail = [&]() {
        int code = QLIBCErrGet();
        for (accounts::TempWriter &w : rgTmp) {
            w.Close();
        }
        USERIRemoveTmpFiles();
        accounts::ClearSyncTimes(rgpParts, USER_DB_NPARTS);
        QLIB_ERR_SET(code ? code : ERR_WRITE);
        return -1;
    };

    // The files that hold password hashes have their final mode before
    // their first byte.
    const struct {
        const char *szPath;
        mode_t mode;
    } rgFiles[TMP_COUNT] = {
        {QORV_PASSWD_TMP_FILE, 0},
        {QORV_SHADOW_TMP_FILE, accounts::KeptMode(QORV_SHADOW_FILE, 0600)},
        {QORV_USER_CONF_TMP_FILE, 0},
        {QORV_SMBPASSWD_TMP_FILE, accounts::KeptMode(QORV_SMBPASSWD_FILE, 0600)},
        {QORV_APPPRIV_TMP_FILE, 0},
    };
    for (int i = 0; i < TMP_COUNT; ++i) {
        if (!rgTmp[i].Open(rgFiles[i].szPath, rgFiles[i].mode)) {
            QLIB_LOGERR("fail to open file[%s]", rgFiles[i].szPath);
            QLIB_ERR_SET(ERR_OPEN);
            return fail();
        }
    }

    void *pValue = nullptr;
    int cbValue = 0;
    int32_t uidCurrent = 0;
    int ret = QLIBCBdbGet(pUserDB->pPWDUID, QORV_USER_CURRENT_UID_KEY, QORV_USER_CURRENT_UID_KEY_LEN, &pValue, &cbValue);
    if (ret == 0 && cbValue == static_cast<int>(sizeof(uidCurrent))) {
        memcpy(&uidCurrent, pValue, sizeof(uidCurrent));
    }
    QLIBCBdbFree(pValue);
    if (ret != 0 || cbValue != static_cast<int>(sizeof(uidCurrent))) {
        if (ret == 0) {
            QLIB_ERR_SET(ERR_READ);
        }
        QLIB_LOGERR("QLIBCBdbGet() failed, qorverr=0x%04X", QLIBCErrGet());
        return fail();
    }
    char szIndex[64];
    snprintf(szIndex, sizeof(szIndex), QORV_USER_UID_INDEX_FORMAT, QORV_USER_UID_INDEX_MARKER, uidCurrent);
    rgTmp[TMP_CONF].Write(szIndex);
    rgTmp[TMP_CONF].Write(QORV_USER_CONF_COMMENT);

    if (!WriteUsers(pUserDB, rgTmp) || !WritePrivileges(pUserDB, rgTmp[TMP_PRIV])) {
        return fail();
    }
    for (accounts::TempWriter &w : rgTmp) {
        if (w.FlushAndSync() != 0) {
            return fail();
        }
    }
    for (accounts::TempWriter &w : rgTmp) {
        if (!w.Close()) {
            return fail();
        }
    }

    // From the first rename on, the files may be newer than the database
    // says, until the new times are stored below.
    if (accounts::ClearSyncTimes(rgpParts, USER_DB_NPARTS) != 0) {
        return fail();
    }
    if (USERIRenameTmpFiles() != 0) {
        return -1;
    }
    if (USERIRemoveTmpFiles() != 0) {
        return -1;
    }
    if (UserDbConfSyncTimeSet(pUserDB) != 0) {
        QLIB_LOGERR("UserDbConfSyncTimeSet() failed! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    return 0;
}
