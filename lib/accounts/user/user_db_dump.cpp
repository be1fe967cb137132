// Writes the five account files whole from the user database, after every
// change. Each file is written to a temporary file beside it, flushed and
// synced; only when all five are complete are they renamed over the
// account files, so a failure leaves every account file as it was.
//
// The database holds the change the dump was to carry out. While the files
// are not (all) written, the parts' sync times read 0, so whoever opens the
// database next rebuilds it from the files: a change the dump could not
// write never reaches the files later, after its caller was told it failed.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

// The lines of the local users in the order of their uid records (rising
// uid), gathered by one cursor walk over each of the four line parts and
// written part by part: one part's lines are held at a time, in buffers
// that the next part reuses.
class UserLines
{
  public:
    enum { PART_NAME, PART_SHADOW, PART_MISC, PART_SMB, PART_COUNT };

    // Lists the users from the uid part. False on a walk failure (logged).
    bool ListUsers(PQLIBBDB pUidDb) { return users_.List(pUidDb); }

    // Takes the line of every listed user from one walk over the part and
    // writes them to the part's file, each followed by a line feed; a user
    // without a passwd or shadow line misses it (logged), one without a
    // misc or Samba line misses it silently. False on a walk failure
    // (logged).
    bool WritePart(PQLIBBDB pDb, int iPart, accounts::TempWriter *rgTmp)
    {
        static const struct {
            const char *szPart;
            int iTmp;
            bool blLogAbsent;
        } rgParts[PART_COUNT] = {
            {"pPWDName", TMP_PASSWD, true},
            {"pPWDShadow", TMP_SHADOW, true},
            {"pPWDQorvser", TMP_CONF, false},
            {"pPWDSMB", TMP_SMB, false},
        };
        spans_.assign(users_.Count(), Span{kAbsent, 0});
        lines_.clear();
        if (!users_.Gather(pDb, [this](size_t i, std::string_view value) {
                spans_[i] = {lines_.size(), value.size() + 1};
                lines_.append(value);
                lines_ += '\n';
            })) {
            return false;
        }
        // The lines go to the file from where the walk put them; lines that
        // follow each other there too make one piece.
        pieces_.clear();
        for (size_t i = 0; i < users_.Count(); ++i) {
            if (!users_.Written(i)) {
                continue;
            }
            if (spans_[i].off != kAbsent) {
                char *p = lines_.data() + spans_[i].off;
                if (!pieces_.empty() && static_cast<char *>(pieces_.back().iov_base) + pieces_.back().iov_len == p) {
                    pieces_.back().iov_len += spans_[i].cb;
                } else {
                    pieces_.push_back({p, spans_[i].cb});
                }
            } else if (rgParts[iPart].blLogAbsent) {
                QLIB_ERR_SET(ERR_NOT_FOUND);
                QLIB_LOGERR("QLIBCBdbGet(pUserDb->%s) [%s] failed. qorverr=0x%04X", rgParts[iPart].szPart,
                            users_.Key(i).c_str(), QLIBCErrGet());
            }
        }
        rgTmp[rgParts[iPart].iTmp].WritePieces(&pieces_);
        return true;
    }

  private:
    static constexpr size_t kAbsent = SIZE_MAX;
    struct Span {
        size_t off; // kAbsent when the user has no line in the part
        size_t cb;
    };
    accounts::IdOrderKeys users_{true};
    std::vector<Span> spans_; // by place in uid order
    std::string lines_;       // the part's lines in walk order, each with its line feed
    std::vector<struct iovec> pieces_;
};

bool WriteUsers(PQORVUSERDB pUserDB, accounts::TempWriter *rgTmp)
{
    UserLines users;
    return users.ListUsers(pUserDB->pPWDUID) && users.WritePart(pUserDB->pPWDName, UserLines::PART_NAME, rgTmp) &&
           users.WritePart(pUserDB->pPWDShadow, UserLines::PART_SHADOW, rgTmp) &&
           users.WritePart(pUserDB->pPWDQorvser, UserLines::PART_MISC, rgTmp) &&
           users.WritePart(pUserDB->pPWDSMB, UserLines::PART_SMB, rgTmp);
}

bool WritePrivileges(PQORVUSERDB pUserDB, accounts::TempWriter &w)
{
    // The lists of another domain's users are left out: the keys are
    // upper-cased, so the domain is compared with the upper-cased workgroup.
    std::string workgroup = MemberWorkgroup();
    accounts::RecordWalk walk(pUserDB->pPWDAppPrivilege, true);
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
        // A list that a hand-edited file gave a carriage return cannot be
        // written as one line: it is left out, like an unreadable one,
        // rather than failing every dump (and with it every user change).
        if (accounts::LineOfListHoldsLineEnd(key.c_str(), psl)) {
            QLIB_LOGERR("the privilege list of [%s] would split its line; left out", key.c_str());
            QLIBCSzListFree(psl);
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
        QLIBCBdbSyncTimesClear(rgpParts, USER_DB_NPARTS);
        QLIB_ERR_SET(code ? code : ERR_WRITE);
        return -1;
    };

    // The files that hold password hashes have their final mode before
    // their first byte.
    const struct {
        const char *szPath;
        mode_t mode;
    } rgFiles[TMP_COUNT] = {
        {QORV_PASSWD_TMP_FILE, 0},    {QORV_SHADOW_TMP_FILE, accounts::KeptMode(QORV_SHADOW_FILE, 0600)},
        {QORV_USER_CONF_TMP_FILE, 0}, {QORV_SMBPASSWD_TMP_FILE, accounts::KeptMode(QORV_SMBPASSWD_FILE, 0600)},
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
    int ret =
        QLIBCBdbGet(pUserDB->pPWDUID, QORV_USER_CURRENT_UID_KEY, QORV_USER_CURRENT_UID_KEY_LEN, &pValue, &cbValue);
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
    (void)snprintf(szIndex, sizeof(szIndex), QORV_USER_UID_INDEX_FORMAT, QORV_USER_UID_INDEX_MARKER, uidCurrent);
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
    if (QLIBCBdbSyncTimesClear(rgpParts, USER_DB_NPARTS) != 0) {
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
