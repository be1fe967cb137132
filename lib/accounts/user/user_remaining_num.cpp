// How many more local users the model takes: "maxaccounts" of the model's
// info file less the local users listed now. A unit that holds more users
// than that (a smaller limit after an update) has none left, never a
// negative number a caller would take for a failure.
#include <cstdlib>

#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_user.h"

int QORVUserRemainingNum()
{
    int nUsers = QORVUserTotalNum(QORV_ACCOUNT_LOCAL);
    if (nUsers < 0) {
        return -1;
    }
    char szMax[33] = {};
    if (QLIBCFileGetKeyValue(QLIB_DEFAULTS_INFO_FILE, "maxaccounts", szMax, sizeof(szMax), 0) <= 0 || !*szMax) {
        return 0;
    }
    int nRemaining = atoi(szMax) - nUsers;
    return nRemaining > 0 ? nRemaining : 0;
}
