// Keeps the member list of the mail-submission group in step with the
// users that have a network-backup account.
#include <syslog.h>

#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qlib_utf8.h"
#include "qorv_group.h"

// Reads the whole member list, edits it and writes it back through QORVGroupSet under the group's
// own name and fixed gid. ADD needs szNewUser, RENAME needs both names, and REMOVE needs szUser.
int QORVSmmspGroupSet(const char *szUser, const char *szNewUser, int op)
{
    bool bArgsOk = (op == QORV_SMMSP_ADD && szNewUser) || (op == QORV_SMMSP_RENAME && szUser && szNewUser) ||
                   (op == QORV_SMMSP_REMOVE && szUser);
    if (!bArgsOk) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::vector<std::string> members;
    PQLIBSZLIST psl = QLIBCSzListAlloc(1024);
    if (!psl) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (QORVGroupListMember(QORV_SMMSP_GROUP, &psl) == 0) {
        for (int i = 0; i < static_cast<int>(psl->nItem); ++i) {
            members.emplace_back(QLIBCSzListGet(psl, i));
        }
    } else if (QLIBCErrGet() == ERR_NO_SUCH_GROUP) {
        // When the group does not exist, the list starts with the group's own name as its only
        // member.
        members.emplace_back(QORV_SMMSP_GROUP);
    } else {
        QLIB_LOGERR("QORVGroupListMember [%s] failed. qorverr=0x%04X", QORV_SMMSP_GROUP, QLIBCErrGet());
        QLIBCSzListFree(psl);
        return -1;
    }
    QLIBCSzListFree(psl);
    if (op == QORV_SMMSP_ADD) {
        // ADD appends without checking for duplicates, so a user who is already listed appears
        // twice.
        members.emplace_back(szNewUser);
    } else {
        // Walks backwards, so an erase does not shift an entry that has not been checked yet.
        // Every case-insensitive match is renamed or removed.
        for (size_t i = members.size(); i-- > 0;) {
            if (QLIBCUnicodeUTF8StrCaseCmp(members[i].c_str(), szUser) != 0) {
                continue;
            }
            if (op == QORV_SMMSP_RENAME) {
                members[i] = szNewUser;
            } else {
                members.erase(members.begin() + static_cast<long>(i));
            }
        }
    }
    // A null-terminated array of pointers into members. members must outlive QORVGroupAlloc2, and
    // it does, since both are local.
    std::vector<const char *> rgsz;
    rgsz.reserve(members.size() + 1);
    for (const std::string &m : members) {
        rgsz.push_back(m.c_str());
    }
    rgsz.push_back(nullptr);
    PQORVGROUP pGroup = nullptr;
    int ret = -1;
    if (QORVGroupAlloc2(&pGroup, QORV_SMMSP_GROUP, QORV_SMMSP_GID, rgsz.data()) == 0) {
        // The old and new names are the same, so QORVGroupSet treats this as a case-only rename of
        // the existing group.
        ret = QORVGroupSet(QORV_SMMSP_GROUP, pGroup);
    }
    if (ret != 0) {
        QLIB_LOGERR("QORVGroupSet [%s] failed. qorverr=0x%04X", QORV_SMMSP_GROUP, QLIBCErrGet());
    }
    QORVGroupFree(pGroup);
    return ret;
}
