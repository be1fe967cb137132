// Stores a local group: a new one, or a change (also of the name) of one
// that exists. The line is made before anything is written; when a write
// fails once the old group is gone, its records are put back as they were,
// so a failed store never drops a group from the next dump.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

namespace
{

// Fails the store after the old records were touched: they go back, and
// the cause of the failure stays in the error record.
int Undo(const accounts::RecordSnapshot &before)
{
    accounts::SavedError saved;
    before.RestoreTexts();
    before.RestoreIds("gid");
    saved.Restore();
    return -1;
}

// Refuses a missing part and a name no local group may have.
bool CheckGroup(PQORVGROUPDB pGroupDB, const char *szOldKey, int cbOldKeyLen, PQORVGROUP pGroup)
{
    if (!pGroupDB || !pGroupDB->pGRPName || !pGroupDB->pGRPGID || !pGroupDB->pGRPDesc || !pGroup ||
        (szOldKey && cbOldKeyLen < 0)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return false;
    }
    if (!QORVGroupNameIsValid(pGroup->szName)) {
        QLIB_ERR_SET(ERR_BAD_GROUP_NAME);
        return false;
    }
    if (strchr(pGroup->szName, '\\') || strchr(pGroup->szName, '@')) {
        QLIB_LOGERR("Cannot set not-local group. group name=[%s]", pGroup->szName);
        return false;
    }
    return true;
}

// The group's line as the name part stores it, made before anything
// changes.
bool GroupLine(PQORVGROUP pGroup, std::string *pLine)
{
    struct group grp;
    if (QORVGroupToUnixGroup(pGroup, &grp) != 0) {
        QLIB_LOGERR("QORVGroupToUnixGroup failed. qorverr=0x%04X", QLIBCErrGet());
        return false;
    }
    char *pBuf = nullptr;
    size_t cbBuf = 0;
    if (QORVGroupDBPackFromUnix(&grp, &pBuf, &cbBuf) < 0) {
        QLIB_LOGERR("QORVGroupDBPackFromUnix failed. qorverr=0x%04X", QLIBCErrGet());
        free(pBuf);
        return false;
    }
    *pLine = pBuf;
    free(pBuf);
    return true;
}

// Remembers the records of the old and the new name and of both gids, for
// the way back, and reads the old description the change carries over.
bool TakeSnapshot(PQORVGROUPDB pGroupDB, const std::string &oldKey, bool blChange, const std::string &newKey,
                  const std::string &gidKey, accounts::RecordSnapshot *pBefore, std::optional<std::string> *pOldDesc)
{
    if (blChange) {
        std::string value;
        if (accounts::GetText(pGroupDB->pGRPDesc, oldKey, &value) == 0) {
            *pOldDesc = value;
        } else if (QLIBCErrGet() != ERR_NOT_FOUND) {
            return false;
        }
        std::string oldLine;
        if (accounts::GetText(pGroupDB->pGRPName, oldKey, &oldLine) == 0) {
            std::vector<std::string> fields = GroupSplit(oldLine, ':');
            gid_t gidOld = 0;
            if (fields.size() == 4 && GroupParseGid(fields[2].c_str(), &gidOld) &&
                !pBefore->Ids(pGroupDB->pGRPGID, GroupGidKey(gidOld))) {
                return false;
            }
        } else if (QLIBCErrGet() != ERR_NOT_FOUND) {
            return false;
        }
    }
    for (const std::string *pKey : {&oldKey, &newKey}) {
        if (pKey->empty() && pKey == &oldKey) {
            continue;
        }
        if (!pBefore->Text(pGroupDB->pGRPName, *pKey) || !pBefore->Text(pGroupDB->pGRPDesc, *pKey)) {
            return false;
        }
    }
    return pBefore->Ids(pGroupDB->pGRPGID, gidKey);
}

// Replaces the old records by the new ones; a failed write puts the
// snapshot back.
int WriteRecords(PQORVGROUPDB pGroupDB, PQORVGROUP pGroup, const std::string &oldKey, bool blChange,
                 const std::string &newKey, const std::string &line, const std::string &gidKey,
                 const std::optional<std::string> &oldDesc, const accounts::RecordSnapshot &before)
{
    bool blWriteGid = true;
    if (blChange) {
        if (QORVGroupDBDelete(pGroupDB, oldKey.c_str(), static_cast<int>(oldKey.size())) != 0) {
            if (QLIBCErrGet() != ERR_SYSTEM_GROUP || oldKey != newKey || strcasecmp(oldKey.c_str(), "users") == 0) {
                return Undo(before);
            }
            // A system group changes in place and keeps its gid record.
            blWriteGid = false;
        }
        if (oldDesc) {
            size_t pos = oldDesc->find(':');
            if (pos == std::string::npos) {
                QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
                return Undo(before);
            }
            std::string desc = std::string(pGroup->szName) + oldDesc->substr(pos);
            if (accounts::SetText(pGroupDB->pGRPDesc, newKey, desc) != 0) {
                return Undo(before);
            }
        }
    }
    if (accounts::SetText(pGroupDB->pGRPName, newKey, line) != 0) {
        QLIB_LOGERR("QLIBCBdbSet pGRPName failed, str=%s. qorverr=0x%04X", newKey.c_str(), QLIBCErrGet());
        return Undo(before);
    }
    if (blWriteGid && accounts::SetText(pGroupDB->pGRPGID, gidKey, newKey) != 0) {
        QLIB_LOGERR("QLIBCBdbSet pGRPGID failed. qorverr=0x%04X", QLIBCErrGet());
        return Undo(before);
    }
    return 0;
}

} // namespace

int QORVGroupDBSet(PQORVGROUPDB pGroupDB, const char *szOldKey, int cbOldKeyLen, PQORVGROUP pGroup)
{
    if (!CheckGroup(pGroupDB, szOldKey, cbOldKeyLen, pGroup)) {
        return -1;
    }
    std::string newKey;
    if (!accounts::UpperName(pGroup->szName, QORV_GROUP_KEY_SIZE, &newKey)) {
        QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed, str=%s.", pGroup->szName);
        return -1;
    }
    std::string line;
    if (!GroupLine(pGroup, &line)) {
        return -1;
    }
    const std::string gidKey = GroupGidKey(pGroup->gid);
    const bool blChange = szOldKey != nullptr;
    const std::string oldKey =
        blChange ? std::string(szOldKey, strnlen(szOldKey, static_cast<size_t>(cbOldKeyLen))) : std::string();
    accounts::RecordSnapshot before;
    std::optional<std::string> oldDesc;
    if (!TakeSnapshot(pGroupDB, oldKey, blChange, newKey, gidKey, &before, &oldDesc)) {
        return -1;
    }
    return WriteRecords(pGroupDB, pGroup, oldKey, blChange, newKey, line, gidKey, oldDesc, before);
}
