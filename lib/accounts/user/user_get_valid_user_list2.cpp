// The valid-user list of a comma-separated text (a share's user list, a
// group line's members) over the caller's open databases, with the facts
// it depends on read for this call.
#include "qorv_user.h"

int QORVUserGetValidUserList2(const char *szNames, char **ppOut, size_t *pcbOut, QORVGROUPDB *pGroupDB,
                              PQORVUSERDB pUserDB)
{
    return QORVUserGetValidUserListWithFacts(szNames, ppOut, pcbOut, pGroupDB, pUserDB, nullptr);
}
