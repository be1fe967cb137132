// Sets or clears the application privileges of one user.
#include "qlib_err.h"
#include "qorv_privilege.h"

int QLIBUserPrivilegeSetOne(const char *szName, PQLIBSZLIST pList)
{
    if (!szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return QLIBUserPrivilegeSet(&szName, &pList, 1);
}
