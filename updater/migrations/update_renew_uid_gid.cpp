// Gives new ids to the local users and groups that still carry the ids the
// release reserves (uid 1022, gid 102), through the user and group sets,
// which follow the change everywhere; and cleans the account files of
// accounts whose ids cannot be read. Lines are matched by their whole name
// field: cleaning "bob" never touches "jimbob". Only a failure to list the
// accounts fails the migration; a single account's failure is logged.
#include <cerrno>
#include <string>
#include <string_view>

#include "migrations.h"
#include "migrations_accounts_internal.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_mresult.h"
#include "qlib_szlist.h"
#include "qlib_utf8.h"
#include "qorv_group.h"
#include "qorv_user.h"

namespace
{

constexpr int kReservedUid = 1022;
constexpr gid_t kReservedGid = 102;

struct MResultHolder {
    PQLIBMRESULT p = nullptr;
    ~MResultHolder() { QLIBCMResultFree(p); }
};

// Removes every line of the file that fnMatch picks. 0, or -1 when the
// rewrite failed; a file that does not exist has nothing to remove.
template <typename Match> int RemoveLines(const char *szFile, Match fnMatch)
{
    MIGRREWRITE rewrite;
    int ret = MIGRRewriteLines(
        szFile,
        [&](const std::string &line) {
            if (!line.starts_with("#") && fnMatch(MIGRAccountLineName(line), line)) {
                return std::string();
            }
            return line;
        },
        &rewrite);
    if (ret != 0 && !(rewrite.step == MIGR_REWRITE_OPEN && rewrite.err == ENOENT)) {
        return -1;
    }
    return 0;
}

// The lines of an account whose ids cannot be read: its passwd line with
// the reserved uid and, when it then has no passwd line at all, its Samba
// password and privilege lines.
void CleanUserLines(const std::string &name)
{
    const std::string head = name + ":x:" + std::to_string(kReservedUid) + ":";
    if (RemoveLines(SZF_PASSWD, [&](std::string_view, const std::string &line) { return line.starts_with(head); }) !=
        0) {
        QLIB_LOGERR("Remove %s failed from %s", name.c_str(), SZF_PASSWD);
    }
    if (MIGRAccountFileHasName(SZF_PASSWD, name) == 0) {
        if (RemoveLines(SZF_SMBPASSWD, [&](std::string_view field, const std::string &) { return field == name; }) !=
            0) {
            QLIB_LOGERR("Remove %s failed from %s", name.c_str(), SZF_SMBPASSWD);
        }
        // The privilege file keeps names upper-cased.
        char szUpper[QORV_USER_KEY_SIZE];
        if (QLIBCUnicodeUTF8StrUpper(name.c_str(), szUpper, sizeof(szUpper)) < 0) {
            QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed, str=%s", name.c_str());
        } else {
            auto sameUpper = [&szUpper](std::string_view field, const std::string &) {
                char szField[QORV_USER_KEY_SIZE];
                std::string text(field);
                return QLIBCUnicodeUTF8StrUpper(text.c_str(), szField, sizeof(szField)) >= 0 &&
                       std::string_view(szField) == szUpper;
            };
            if (RemoveLines(SZF_QORVAPPPRIVILEGE, sameUpper) != 0) {
                QLIB_LOGERR("Remove %s failed from %s", name.c_str(), SZF_QORVAPPPRIVILEGE);
            }
        }
    }
    MIGRAccountDbRefresh(MIGR_ACCOUNT_DB_USERS | MIGR_ACCOUNT_DB_GROUPS);
}

void RenewUser(const std::string &name, PQLIBMRESULT *ppMResult)
{
    PQORVUSER pUser = nullptr;
    if (QORVUserGet(name.c_str(), &pUser) != 0 ||
        (pUser->uid = -1, QORVUserSetOne(name.c_str(), pUser, ppMResult)) != 0) {
        QLIB_LOGERR("Renew ( create) user[%s] uid failed.", name.c_str());
    }
    QORVUserFree(pUser);
}

void RenewGroup(const std::string &name)
{
    PQORVGROUP pGroup = nullptr;
    if (QORVGroupGet(name.c_str(), &pGroup) != 0 ||
        (pGroup->gid = static_cast<gid_t>(-1), QORVGroupSet(name.c_str(), pGroup)) != 0) {
        QLIB_LOGERR("Renew ( create) group[%s] gid failed.", name.c_str());
    }
    QORVGroupFree(pGroup);
}

int RenewUsers()
{
    MResultHolder mresult;
    SzListOwner users;
    mresult.p = QLIBCMResultAlloc();
    users.p = QLIBCSzListAlloc(512);
    if (!mresult.p || !users.p) {
        QLIB_LOGERR("%s", "Out of memory.");
        return -1;
    }
    if (QORVUserEnum(&users.p, QORV_ACCOUNT_LOCAL) < 0) {
        QLIB_LOGERR("fail to enumerate all users! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    for (int i = 0; i < static_cast<int>(users.p->nItem); ++i) {
        std::string name = QLIBCSzListGet(users.p, i);
        int uid = -1;
        int gid = -1;
        if (QORVUserGetUGID(name.c_str(), &uid, &gid) != 0) {
            QLIB_LOGERR("get uid/gid failed for %s.", name.c_str());
            CleanUserLines(name);
            continue;
        }
        if (uid == kReservedUid) {
            RenewUser(name, &mresult.p);
        }
    }
    return 0;
}

int RenewGroups()
{
    SzListOwner groups;
    groups.p = QLIBCSzListAlloc(512);
    if (!groups.p) {
        QLIB_LOGERR("%s", "Out of memory.");
        return -1;
    }
    if (QORVGroupEnum(&groups.p, QORV_ACCOUNT_LOCAL) < 0) {
        QLIB_LOGERR("fail to enumerate all group! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    for (int i = 0; i < static_cast<int>(groups.p->nItem); ++i) {
        std::string name = QLIBCSzListGet(groups.p, i);
        gid_t gid = 0;
        if (QORVGroupGetGID(name.c_str(), &gid) != 0) {
            QLIB_LOGERR("get uid/gid failed for %s.", name.c_str());
            const std::string head = name + ":x:" + std::to_string(kReservedGid) + ":";
            if (RemoveLines(SZF_GROUP,
                            [&](std::string_view, const std::string &line) { return line.starts_with(head); }) != 0) {
                QLIB_LOGERR("Remove %s failed from %s", name.c_str(), SZF_GROUP);
            }
            MIGRAccountDbRefresh(MIGR_ACCOUNT_DB_GROUPS);
            continue;
        }
        if (gid == kReservedGid) {
            RenewGroup(name);
        }
    }
    return 0;
}

} // namespace

int UpdateRenewUidGid()
{
    int retUsers = RenewUsers();
    int retGroups = RenewGroups();
    int ret = retUsers != 0 || retGroups != 0 ? -1 : 0;
    QLIB_LOGERR("%s, err: %d", "UpdateRenewUidGid", ret);
    return ret;
}
