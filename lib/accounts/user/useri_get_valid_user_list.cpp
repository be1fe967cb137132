// The valid-user list: of the user and group names a share list, a group's
// members or the like may hold, those that exist, each once, spelled as the
// databases store them. Names that do not exist are dropped silently; only
// a bad argument, a group name without a group database, memory or the
// upper-casing fail the list.
#include <strings.h>

#include <cstring>
#include <string>
#include <unordered_set>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qlib_str.h"
#include "qorv_group.h"
#include "qorv_user.h"
#include "qorv_win.h"

namespace accounts
{

ValidListFacts ValidListFactsGet(QORVUSERDB *pUserDB, QORVGROUPDB *pGroupDB)
{
    ValidListFacts facts = {};
    // A flag is true only when its database is given and the rebuild check returns exactly 1.
    // Domain names are accepted only when the query succeeds and both the member and Samba flags
    // are set.
    facts.blUserDomainStale = pUserDB && QORVWinBdbIsNeedToRebuild(pUserDB->pPWDName) == 1;
    facts.blGroupDomainStale = pGroupDB && QORVWinBdbIsNeedToRebuild(pGroupDB->pGRPName) == 1;
    char szDomain[256];
    int blMember = 0;
    int blSamba = 0;
    facts.blDomainOn = WINIQuery1(szDomain, sizeof(szDomain), &blMember, &blSamba) == 0 && blMember && blSamba;
    return facts;
}

// Builds a comma-separated list in *ppOut and grows the buffer as needed. For example, {"alice",
// "ALICE", "nobody", "@staff"}, where alice and staff exist, gives "alice,@staff" in their stored
// spelling.
int ValidUserListBuild(const char *const *apszNames, char **ppOut, size_t *pcbOut, QORVGROUPDB *pGroupDB,
                       QORVUSERDB *pUserDB, const ValidListFacts &facts)
{
    if (!pUserDB || !apszNames || !ppOut || !pcbOut) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::unordered_set<std::string> taken;
    std::string list;
    std::string upper;
    char szStored[QORV_USER_KEY_SIZE + 1];
    for (const char *const *psz = apszNames; *psz; ++psz) {
        const char *szName = *psz;
        if (strcasecmp(szName, "nobody") == 0) {
            continue;
        }
        // A backslash marks a domain name, and such names are dropped unless domain names are
        // accepted.
        bool blDomain = strchr(szName, '\\') != nullptr;
        if (blDomain && !facts.blDomainOn) {
            continue;
        }
        // The limit is one more than the key size, so a name of exactly key length still passes.
        // ERR_BUFFER_SIZE means the name is longer than that.
        if (!UpperName(szName, QORV_USER_KEY_SIZE + 1, &upper)) {
            if (QLIBCErrGet() == ERR_BUFFER_SIZE) {
                continue; // longer than any account's key: no such account
            }
            QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed, str=%s", szName);
            return -1;
        }
        // Duplicates are checked on the upper-cased name before the lookup, so "Bob" and "BOB"
        // give at most one item. Because "@x" keeps its '@', it does not collide with "x".
        if (!taken.insert(upper).second) {
            continue;
        }
        std::string item;
        if (szName[0] == '@') {
            if (!pGroupDB) {
                QLIB_ERR_SET(ERR_BAD_FORMAT);
                return -1;
            }
            // When the domain database is stale, the domain name is kept as given without a
            // lookup.
            if (blDomain && facts.blGroupDomainStale) {
                item = szName;
            } else if (QORVGroupDBCheckExists(pGroupDB, upper.c_str() + 1, static_cast<int>(upper.size() - 1), szStored,
                                              static_cast<int>(sizeof(szStored))) == 1) {
                item = std::string("@") + szStored;
            }
        } else if (blDomain && facts.blUserDomainStale) {
            item = szName;
        } else if (QORVUserDBCheckExists(pUserDB, upper.c_str(), static_cast<int>(upper.size()), szStored,
                                         static_cast<int>(sizeof(szStored))) == 1) {
            item = szStored;
        }
        if (item.empty()) {
            continue;
        }
        if (!list.empty()) {
            list += ',';
        }
        list += item;
    }
    void *pOut = *ppOut;
    if (QLIBCCheckAndRealloc(&pOut, pcbOut, list.size() + 1) != 0) {
        *ppOut = static_cast<char *>(pOut);
        return -1;
    }
    *ppOut = static_cast<char *>(pOut);
    // The copy includes the terminating NUL, so an empty result still yields "".
    memcpy(*ppOut, list.c_str(), list.size() + 1);
    return 0;
}

} // namespace accounts

int USERIGetValidUserList(const char *const *apszNames, char **ppOut, size_t *pcbOut, QORVGROUPDB *pGroupDB,
                          PQORVUSERDB pUserDB)
{
    if (!pUserDB || !apszNames || !ppOut || !pcbOut) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The facts are taken afresh on each call; a caller building many lists can take them once and
    // call ValidUserListBuild directly.
    accounts::ValidListFacts facts = accounts::ValidListFactsGet(pUserDB, pGroupDB);
    return accounts::ValidUserListBuild(apszNames, ppOut, pcbOut, pGroupDB, pUserDB, facts);
}
