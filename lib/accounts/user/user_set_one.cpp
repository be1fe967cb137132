// One user created or changed, as a set of one item.
#include "qlib_err.h"
#include "qorv_user.h"

int QORVUserSetOne(const char *szOldName, PQORVUSER pUser, PQLIBMRESULT *ppMResult)
{
    if (!pUser || !ppMResult || !*ppMResult) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return QORVUserSet(&szOldName, &pUser, 1, ppMResult);
}
