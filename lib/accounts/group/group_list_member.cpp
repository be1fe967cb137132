// The valid members of a group; "users" stands for every local user.
#include <cstdlib>
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_szlist.h"
#include "qlib_utf8.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

namespace
{

} // namespace

// Appends to a list the caller has already allocated, skipping empty names; returns 0 or -1 with
// the error set. A push failure leaves the members pushed so far in the list.
int QORVGroupListMember(const char *szGroupName, PQLIBSZLIST *ppList)
{
    if (!szGroupName || !ppList || !*ppList) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQLIBSZLIST pslScratch = QLIBCSzListAlloc(0);
    if (!pslScratch) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    SzListPtr scratch(pslScratch);
    std::vector<std::string> members;
    // "users" is matched in any case, so "USERS" also lists every local user.
    if (QLIBCUnicodeUTF8StrCaseCmp(szGroupName, "users") == 0) {
        // QORVUserEnum takes the list by address, so the guard gives up the pointer for the call
        // and then takes back whatever pointer is left in psl.
        PQLIBSZLIST psl = scratch.release();
        int n = QORVUserEnum(&psl, QORV_ACCOUNT_LOCAL);
        scratch.reset(psl);
        if (n < 0) {
            return -1;
        }
        for (uint32_t i = 0; i < scratch->nItem; ++i) {
            members.emplace_back(QLIBCSzListGet(scratch.get(), static_cast<int>(i)));
        }
    } else {
        PQORVGROUP pGroup = nullptr;
        if (QORVGroupGet(szGroupName, &pGroup) != 0) {
            // A failed get still goes through QORVGroupFree, so any record the get left behind is
            // released.
            QORVGroupFree(pGroup);
            return -1;
        }
        char *szValid = nullptr;
        size_t cbValid = 0;
        int ret = QORVUserGetValidUserList(pGroup->rgszMember, &szValid, &cbValid);
        QORVGroupFree(pGroup);
        if (ret != 0) {
            free(szValid);
            return -1;
        }
        // The valid list is one comma-separated text, and a null result counts as empty. For
        // example, "a,,b" splits into "a", "" and "b", and the empty field is skipped below.
        members = GroupSplit(szValid ? szValid : "", ',');
        free(szValid);
    }
    for (const std::string &member : members) {
        if (!member.empty() && QLIBCSzListPush(ppList, member.c_str()) < 0) {
            return -1;
        }
    }
    return 0;
}
