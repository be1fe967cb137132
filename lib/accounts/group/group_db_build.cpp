// Fills a freshly created group database from the group files: the local
// groups of "/etc/group" with their members reduced to existing accounts,
// the gid index, the domain and directory groups, the descriptions of
// "/etc/group_desc" and the files' times. A failure of the domain or
// directory list only loses those groups.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"
#include "qorv_user.h"

namespace
{

// Splits a member field at every ',' into the array the valid-user list takes.
struct MemberArray {
    // ptrs points into names, so both stay valid only until the next call to Of.
    std::vector<std::string> names;
    std::vector<const char *> ptrs;
    // Keeps empty pieces: "a,,b" gives "a", "", "b", and "" gives one empty name. ptrs is filled
    // only after names stops growing, because growing the vector can move short strings and
    // invalidate the pointers taken earlier.
    const char *const *Of(const char *szMembers)
    {
        names.clear();
        ptrs.clear();
        const char *p = szMembers;
        for (;;) {
            const char *pComma = strchr(p, ',');
            names.emplace_back(p, pComma ? static_cast<size_t>(pComma - p) : strlen(p));
            if (!pComma) {
                break;
            }
            p = pComma + 1;
        }
        for (const std::string &name : names) {
            ptrs.push_back(name.c_str());
        }
        ptrs.push_back(nullptr);
        return ptrs.data();
    }
};

// Reads the group file line by line. Under each upper-cased name it stores the line with its
// members reduced to the valid list, and under each gid key it stores that name. Stops at the
// first error and returns 0 or -1.
int BuildLocalGroups(PQLIBBDB pNameDb, PQLIBBDB pGidDb)
{
    if (!pNameDb || !pGidDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FilePtr file(fopen(QORV_GROUP_FILE, "re"));
    if (!file) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // From here on, every path closes the user database at the end.
    PQORVUSERDB pUserDB = QORVUserDBOpen();
    if (!pUserDB) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // Whether domain members count is the same for every line.
    accounts::ValidListFacts facts = accounts::ValidListFactsGet(pUserDB, nullptr);
    accounts::LineReader reader(file.get());
    MemberArray members;
    char *pLine = nullptr;
    size_t cb = 0;
    std::string key;
    std::string value;
    char *pValid = nullptr;
    size_t cbValid = 0;
    int ret = 0;
    while (ret == 0 && reader.Next(&pLine, &cb)) {
        if (pLine[0] == '#') {
            continue;
        }
        char *pColon1 = nullptr;
        char *pColon2 = nullptr;
        char *pColon3 = nullptr;
        // Lines that do not have the three fields are skipped without error.
        if (!accounts::SplitIdLine(pLine, &pColon1, &pColon2, &pColon3)) {
            continue;
        }
        std::string name(pLine, static_cast<size_t>(pColon1 - pLine));
        // The upper-cased key makes lookups ignore case.
        if (!accounts::UpperName(name.c_str(), QORV_GROUP_KEY_SIZE, &key)) {
            QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed [%s]", name.c_str());
            ret = -1;
            break;
        }
        std::string gidText(pColon2 + 1, static_cast<size_t>(pColon3 - pColon2 - 1));
        gid_t gid = 0;
        // A gid that parses as 0 is accepted only when its text starts with '0'. For an empty
        // field, gidText[0] is the terminator.
        if (!GroupParseGid(gidText.c_str(), &gid) || (gid == 0 && gidText[0] != '0')) {
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            ret = -1;
            break;
        }
        // pValid and cbValid are reused for every line and freed once after the loop.
        if (accounts::ValidUserListBuild(members.Of(pColon3 + 1), &pValid, &cbValid, nullptr, pUserDB, facts) != 0) {
            QLIB_LOGERR("QORVUserGetValidUserList2() failed! qorverr=0x%04X", QLIBCErrGet());
            ret = -1;
            break;
        }
        // The name, password and gid fields are kept as read, followed by ':' and the filtered
        // member list.
        value.assign(pLine, static_cast<size_t>(pColon3 - pLine));
        value += ':';
        value += pValid;
        if (accounts::SetText(pNameDb, key, value) != 0 || accounts::SetText(pGidDb, GroupGidKey(gid), key) != 0) {
            QLIB_LOGERR("QLIBCBdbSet() failed! qorverr=0x%04X", QLIBCErrGet());
            ret = -1;
            break;
        }
    }
    free(pValid);
    // The reader is checked only when the loop itself did not fail, so the first error is the one
    // kept.
    if (ret == 0 && reader.Failed()) {
        QLIB_LOGERR("feof failed. errno=%d/%m", errno);
        QLIB_ERR_SET(ERR_READ);
        ret = -1;
    }
    // The current error is saved before the close so that the close cannot overwrite it. It is
    // restored only when the build failed.
    accounts::SavedError saved;
    QORVUserDBClose(pUserDB);
    if (ret != 0) {
        saved.Restore();
    }
    return ret;
}

// Stores the next-gid value from the group file's index marker. A number that fails to parse,
// overflows or lies outside QORV_GID_FIRST..QORV_GID_LAST is passed on as no index (false, 0).
int BuildNextGid(PQLIBBDB pGidDb)
{
    if (!pGidDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string number;
    int found = accounts::IndexMarkerText(QORV_GROUP_FILE, QORV_GROUP_GID_INDEX_MARKER, &number);
    // A negative result aborts the build; 0 means the file has no marker.
    if (found < 0) {
        return -1;
    }
    unsigned long ulIndex = 0;
    bool blIndex = false;
    if (found) {
        errno = 0;
        ulIndex = strtoul(number.c_str(), nullptr, 10);
        blIndex = errno == 0 && ulIndex >= QORV_GID_FIRST && ulIndex <= QORV_GID_LAST;
    }
    return accounts::StoreCurrentId(pGidDb, QORV_GROUP_CURRENT_GID_KEY, QORV_GROUP_CURRENT_GID_KEY_LEN, blIndex,
                                    blIndex ? static_cast<unsigned>(ulIndex) : 0);
}

} // namespace

// Local groups and the next gid must succeed. Domain and directory groups only report a failure.
// The descriptions and the file times must succeed too. Returns 0 or -1.
int QORVGroupDBBuild(PQORVGROUPDB pGroupDB)
{
    if (!pGroupDB) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // This scope object lives until the function returns, on every path.
    accounts::RootEuid root;
    if (BuildLocalGroups(pGroupDB->pGRPName, pGroupDB->pGRPGID) != 0) {
        QLIB_LOGERR("GroupDBLocalBuild() failed! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    if (BuildNextGid(pGroupDB->pGRPGID) != 0) {
        QLIB_LOGERR("GroupDBNextGidBuild() failed! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    // Failure here and in the next step is reported, and the build goes on without those groups.
    if (GroupDBDomainBuild(pGroupDB->pGRPName) != 0) {
        QLIB_LOGERR("GroupDBDomainBuild() failed! qorverr=0x%04X", QLIBCErrGet());
        accounts::ReportListBuildFailure();
    }
    if (GroupDBLDAPBuild(pGroupDB->pGRPName) != 0) {
        QLIB_LOGERR("GroupDBLDAPBuild() failed! [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        accounts::ReportListBuildFailure();
    }
    // The description part is checked only here, because the steps above do not use it.
    if (!pGroupDB->pGRPDesc) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (accounts::LoadKeyedLines(pGroupDB->pGRPDesc, QORV_GROUP_DESC_FILE, ":", 128, "group") != 0) {
        QLIB_LOGERR("GroupDBDescBuild() failed! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    // Passing null streams makes the times come from the files, opened by path.
    if (GroupDbConfSyncTimeSet(pGroupDB, nullptr, nullptr) != 0) {
        QLIB_LOGERR("GroupDbConfSyncTimeSet() failed! qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    return 0;
}
