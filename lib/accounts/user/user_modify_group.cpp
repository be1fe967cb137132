// Follows renamed users into the member lists of the groups and writes the
// group files again.
#include <syslog.h>

#include <set>
#include <string>
#include <vector>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_user.h"

namespace
{

// A group whose members changed.
struct ChangedGroup {
    std::string key; // upper-cased name
    std::string name;
    gid_t gid;
    // Members after the renames, in their stored order, with emptied ones left out.
    std::vector<std::string> members;
};

} // namespace

// pshRename maps upper-cased old user names to new names. Returns 0 when every changed group was
// stored and the files were dumped, or when nothing changed; otherwise -1 with the failing step's
// error code.
int QORVUserModifyGroup(PQLIBSZHASH pshRename)
{
    if (!pshRename) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVGROUPDB pGroupDB = QORVGroupDBOpen();
    if (!pGroupDB) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    std::set<std::string> handled;
    std::vector<ChangedGroup> changed;
    PQORVGROUP pGroup = nullptr;
    int ret = 0;
    for (;;) {
        if (QORVGroupDBGetByCursor(pGroupDB, &pGroup, QORV_ACCOUNT_LOCAL | QORV_ACCOUNT_DOMAIN | QORV_ACCOUNT_DIRECTORY,
                                   0) != 0) {
            // ERR_DB_END is the normal end of the walk; any other error fails the call.
            if (QLIBCErrGet() != ERR_DB_END) {
                QLIB_LOGERR("QORVGroupDBGetByCursor() error. qorverr=0x%04X", QLIBCErrGet());
                ret = -1;
            }
            break;
        }
        std::string key;
        if (!accounts::UpperName(pGroup->szName, QORV_GROUP_KEY_SIZE, &key)) {
            QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper [%s] failed", pGroup->szName);
            ret = -1;
            break;
        }
        // A key already seen is skipped, so a group the cursor returns twice is rewritten once,
        // from its first record.
        if (!handled.insert(key).second) {
            continue;
        }
        ChangedGroup c{key, pGroup->szName, pGroup->gid, {}};
        bool bReplaced = false;
        for (char **ppsz = pGroup->rgszMember; ppsz && *ppsz; ++ppsz) {
            std::string member = *ppsz;
            if (!member.empty()) {
                std::string upper;
                if (!accounts::UpperName(member.c_str(), QORV_USER_KEY_SIZE, &upper)) {
                    QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed, str=%s", member.c_str());
                    ret = -1;
                    break;
                }
                // Example: member "bob" upper-cases to "BOB"; with BOB mapped to "Robert", the
                // member becomes "Robert" and the group is kept for storing.
                if (const char *szNew = QLIBCSzHashGetValue(pshRename, upper.c_str())) {
                    member = szNew;
                    bReplaced = true;
                }
            }
            // An emptied member is dropped from the stored record.
            if (!member.empty()) {
                c.members.push_back(std::move(member));
            }
        }
        if (ret != 0) {
            break;
        }
        if (bReplaced) {
            changed.push_back(std::move(c));
        }
    }
    // pGroup is handed to every cursor call and freed once, after the walk.
    QORVGroupFree(pGroup);
    // Stored after the walk, so the cursor never sees its own changes.
    for (const ChangedGroup &c : changed) {
        // Once one group fails to store, the rest are not attempted.
        if (ret != 0) {
            break;
        }
        std::vector<const char *> members;
        for (const std::string &m : c.members) {
            members.push_back(m.c_str());
        }
        members.push_back(nullptr);
        PQORVGROUP pNew = nullptr;
        // The record is rebuilt from the saved name, gid and new members and stored under the
        // upper-cased key.
        if (QORVGroupAlloc2(&pNew, c.name.c_str(), c.gid, members.data()) != 0 ||
            QORVGroupDBSet(pGroupDB, c.key.c_str(), static_cast<int>(c.key.size()), pNew) != 0) {
            QLIB_LOGERR("QORVGroupDBSet %s failed. qorverr=0x%04X", c.name.c_str(), QLIBCErrGet());
            ret = -1;
        }
        QORVGroupFree(pNew);
    }
    // The group files are written only when every store succeeded and at least one group changed.
    if (ret == 0 && !changed.empty() && QORVGroupDBDump(pGroupDB) != 0) {
        QLIB_LOGERR("QORVGroupDBDump failed. qorverr=0x%04X", QLIBCErrGet());
        ret = -1;
    }
    // The code is taken before the close, which may set its own, and is put back only on failure.
    int code = QLIBCErrGet();
    QORVGroupDBClose(pGroupDB);
    if (ret != 0) {
        QLIBCErrSetCode(code);
    }
    return ret;
}
