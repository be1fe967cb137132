// Whether an upper-cased share key is stored.
#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

int QORVShareDBCheckExists(PQORVSHAREDB pShareDB, const char *szKey, int cbKeyLen)
{
    if (!pShareDB || !pShareDB->pDb || !szKey || cbKeyLen <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    share::Heap<void> value;
    int cbValue = 0;
    // Stored keys include their terminating NUL, hence cbKeyLen + 1. A lookup that fails for
    // another reason also returns 0 but keeps its own error.
    if (QLIBCBdbGet(pShareDB->pDb, szKey, cbKeyLen + 1, &value.p, &cbValue) != 0) {
        if (QLIBCErrGet() == ERR_NOT_FOUND) {
            QLIB_ERR_SET(ERR_NO_SUCH_SHARE);
        }
        return 0;
    }
    return 1;
}
