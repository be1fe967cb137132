// The valid-user list of a comma-separated text over the caller's open
// databases, with the facts the caller took for its run (or fresh ones).
// An empty field names nobody and is dropped.
#include <string>
#include <vector>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"

int QORVUserGetValidUserListWithFacts(const char *szNames, char **ppOut, size_t *pcbOut, QORVGROUPDB *pGroupDB,
                                      PQORVUSERDB pUserDB, const QORVVALIDLISTFACTS *pFacts)
{
    if (!szNames || !ppOut || !pcbOut || !pUserDB) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::vector<std::string> names;
    std::string text = szNames;
    size_t pos = 0;
    for (;;) {
        size_t end = text.find(',', pos);
        names.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos) {
            break;
        }
        pos = end + 1;
    }
    std::vector<const char *> apszNames;
    apszNames.reserve(names.size() + 1);
    for (const std::string &name : names) {
        apszNames.push_back(name.c_str());
    }
    apszNames.push_back(nullptr);
    if (pFacts) {
        return accounts::ValidUserListBuild(apszNames.data(), ppOut, pcbOut, pGroupDB, pUserDB, *pFacts);
    }
    return USERIGetValidUserList(apszNames.data(), ppOut, pcbOut, pGroupDB, pUserDB);
}
