// Creates the system's administrators group (gid 101, member "admin").
// A group of that name that a user made before the release reserved it
// (its gid is a user group's, above 65535) is renamed out of the way
// first, as a logged change; an "administrators" with another system gid
// is left alone. The misc file, the privilege file and the group
// descriptions are created here too, empty, when the unit never had them:
// the account databases the group lookups stand on are built from them,
// and this row runs before the one that fills the misc file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "migrations.h"
#include "migrations_accounts_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_szlist.h"
#include "qorv_group.h"
#include "qorv_log.h"
#include "qorv_share.h"

namespace
{

const char *const kAdminGroup = "administrators";
constexpr unsigned kUserGidAbove = 65535;
constexpr int kMaxSuffix = 1023;
constexpr uint32_t kEventGroupRenamed = 0x11800602;

struct GroupHolder {
    PQORVGROUP p = nullptr;
    ~GroupHolder() { QORVGroupFree(p); }
};

// 1 when a group of the name exists, 0 when not, -1 when the lookup failed.
int GroupExists(const char *szName, GroupHolder *pGroup)
{
    if (QORVGroupGet(szName, &pGroup->p) == 0) {
        return 1;
    }
    return QLIBCErrGet() == ERR_NO_SUCH_GROUP ? 0 : -1;
}

// Renames the user's group "administrators" to the first free
// "administrators<n>". 0 or -1.
int RenameUserGroup(const GroupHolder &old)
{
    std::string newName;
    for (int i = 1; i <= kMaxSuffix && newName.empty(); ++i) {
        std::string candidate = kAdminGroup + std::to_string(i);
        GroupHolder probe;
        int exists = GroupExists(candidate.c_str(), &probe);
        if (exists < 0) {
            QLIB_LOGERR("Failed to QORVGroupGet(%s) [0x%04X %s:%d]", candidate.c_str(), QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            return -1;
        }
        if (exists == 0) {
            newName = candidate;
        }
    }
    if (newName.empty()) {
        QLIB_LOGERR("No free name for the group %s.", kAdminGroup);
        return -1;
    }
    // The share database checks its user lists against the groups when it
    // is built: built only inside the rename, it would drop
    // "@administrators" before the rename could follow it.
    PQLIBSZLIST pslShares = QLIBCSzListAlloc(512);
    if (!pslShares || QORVShareEnum(&pslShares, QORV_SHARE_ENUM_ALL) < 0) {
        QLIB_LOGERR("QORVShareEnum failed. [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    }
    QLIBCSzListFree(pslShares);
    GroupHolder renamed;
    if (QORVGroupAlloc2(&renamed.p, newName.c_str(), old.p->gid, old.p->rgszMember) != 0 ||
        QORVGroupSet(old.p->szName, renamed.p) != 0) {
        QLIB_LOGERR("Failed to QORVGroupSet(%s -> %s) [0x%04X %s:%d]", old.p->szName, newName.c_str(), QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    QORVLogSet1(2, 1, kEventGroupRenamed, kAdminGroup, newName.c_str(), "", "");
    return 0;
}

int AddAdminGroup()
{
    for (const char *szFile : {SZF_QORVUSER_CONF, SZF_QORVAPPPRIVILEGE, SZF_GROUP_DESC}) {
        int fd = open(szFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            QLIB_LOGERR("Failed to create %s. errno:%d, message:%m", szFile, errno);
            return -1;
        }
        close(fd);
    }

    GroupHolder group;
    int exists = GroupExists(kAdminGroup, &group);
    if (exists < 0) {
        QLIB_LOGERR("Failed to QORVGroupGet(%s) [0x%04X %s:%d]", kAdminGroup, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    if (exists == 1 && group.p->gid > kUserGidAbove) {
        if (RenameUserGroup(group) != 0) {
            return -1;
        }
        exists = GroupExists(kAdminGroup, &group);
        if (exists < 0) {
            QLIB_LOGERR("Failed to QORVGroupGet(%s) [0x%04X %s:%d]", kAdminGroup, QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            return -1;
        }
    }
    if (exists == 1) {
        if (group.p->gid != QORV_GID_ADMINISTRATORS) {
            QLIB_LOGERR("There is a group named %s whose gid = %d.", kAdminGroup, static_cast<int>(group.p->gid));
        }
        return 0;
    }

    std::string groupLine = std::string(kAdminGroup) + ":x:" + std::to_string(QORV_GID_ADMINISTRATORS) + ":admin";
    std::string descLine = std::string(kAdminGroup) + ":System default admin group";
    int ret = 0;
    if (QLIBCFileAddLine(SZF_GROUP, nullptr, groupLine.c_str(), QLIB_LINE_AFTER) <= 0) {
        QLIB_LOGERR("Failed to QLIBCFileAddLine in to %s. [0x%04X %s:%d]", SZF_GROUP, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        ret = -1;
    } else if (QLIBCFileAddLine(SZF_GROUP_DESC, nullptr, descLine.c_str(), QLIB_LINE_AFTER) <= 0) {
        QLIB_LOGERR("Failed to QLIBCFileAddLine in to %s. [0x%04X %s:%d]", SZF_GROUP_DESC, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        ret = -1;
    }
    MIGRAccountDbRefresh(MIGR_ACCOUNT_DB_GROUPS);
    return ret;
}

} // namespace

int UpdateAddAdminGroup()
{
    int ret = AddAdminGroup();
    QLIB_LOGERR("%s, err: %d", "UpdateAddAdminGroup", ret);
    return ret;
}
