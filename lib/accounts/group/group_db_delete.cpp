// Removes a local group's records: its gid record, its name record and its
// description. The system groups stay. Another group that shares the gid
// keeps its gid record, so the next dump still writes it.
#include <cstring>
#include <string>
#include <vector>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

int QORVGroupDBDelete(PQORVGROUPDB pGroupDB, const char *szKey, int cbKeyLen)
{
    if (!pGroupDB || !pGroupDB->pGRPName || !pGroupDB->pGRPGID || !pGroupDB->pGRPDesc || !szKey || cbKeyLen < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const std::string key(szKey, strnlen(szKey, static_cast<size_t>(cbKeyLen)));
    if (AccountTypeOfName(key.c_str()) != QORV_ACCOUNT_LOCAL) {
        return -1;
    }
    std::string line;
    if (accounts::GetText(pGroupDB->pGRPName, key, &line) != 0) {
        if (QLIBCErrGet() == ERR_NOT_FOUND) {
            QLIB_ERR_SET(ERR_NO_SUCH_GROUP);
        }
        return -1;
    }
    PQORVGROUP pGroup = nullptr;
    if (QORVGroupDBUnpack(line.c_str(), &pGroup) != 0) {
        QLIB_LOGERR("QORVGroupDBUnpack failed. qorverr=0x%04X", QLIBCErrGet());
        QORVGroupFree(pGroup);
        return -1;
    }
    gid_t gid = pGroup->gid;
    QORVGroupFree(pGroup);
    if (GroupIsSystem(gid)) {
        QLIB_ERR_SET(ERR_SYSTEM_GROUP);
        return -1;
    }

    const std::string gidKey = GroupGidKey(gid);
    std::vector<std::string> owners;
    if (accounts::KeyRecords(pGroupDB->pGRPGID, gidKey, &owners) != 0 ||
        accounts::DeleteText(pGroupDB->pGRPGID, gidKey) != 0) {
        return -1;
    }
    for (const std::string &owner : owners) {
        if (owner != key && accounts::SetText(pGroupDB->pGRPGID, gidKey, owner) != 0) {
            return -1;
        }
    }
    if (accounts::DeleteText(pGroupDB->pGRPName, key) != 0 || accounts::DeleteText(pGroupDB->pGRPDesc, key) != 0) {
        return -1;
    }
    return 0;
}
