// One group by name: a local group from the group database, a domain or
// directory group through the name service.
#include <grp.h>

#include <string>
#include <vector>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

namespace
{

// Looks the name up through the name service; only a result of 1 from GroupNssGroup counts as
// found, and grp points into buf, which lives until QORVGroupAlloc2 has returned.
int GetFromNss(const char *szGroupName, PQORVGROUP *ppGroup)
{
    std::vector<char> buf;
    struct group grp;
    if (GroupNssGroup(szGroupName, 0, &grp, &buf) != 1) {
        return -1;
    }
    return QORVGroupAlloc2(ppGroup, grp.gr_name, grp.gr_gid, grp.gr_mem);
}

} // namespace

int QORVGroupGet(const char *szGroupName, PQORVGROUP *ppGroup)
{
    if (!szGroupName) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szGroupName", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!ppGroup) {
        QLIB_LOG_INVALID_ARG("NULL != ppGroup", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Domain and directory names never touch the group database.
    if (AccountTypeOfName(szGroupName) != QORV_ACCOUNT_LOCAL) {
        return GetFromNss(szGroupName, ppGroup);
    }
    std::string key;
    // The database is keyed by the upper-cased name, so "staff" and "Staff" find the same record.
    if (!accounts::UpperName(szGroupName, QORV_GROUP_KEY_SIZE - 1, &key)) {
        QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed, str=%s.", szGroupName);
        return -1;
    }
    GroupDbRead read;
    if (!read.Db()) {
        return read.Finish(-1);
    }
    std::string line;
    if (accounts::GetText(read.Db()->pGRPName, key, &line) != 0) {
        // Only a missing key becomes ERR_NO_SUCH_GROUP; any other read failure keeps its own error
        // code.
        if (QLIBCErrGet() == ERR_NOT_FOUND) {
            QLIB_ERR_SET(ERR_NO_SUCH_GROUP);
        }
        return read.Finish(-1);
    }
    if (QORVGroupDBUnpack(line.c_str(), ppGroup) != 0) {
        QLIB_LOGERR("QORVGroupDBUnpack failed. qorverr=0x%04X", QLIBCErrGet());
        return read.Finish(-1);
    }
    return read.Finish(0);
}
