// Reads the share of a name, in any case, under the share lock held shared.
#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

int QORVShareGet(const char *szName, PQORVSHARE *ppShare)
{
    if (!szName || !ppShare) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    share::Lock lock;
    if (!lock.Take(QLIB_LOCK_SMB | QLIB_LOCK_SHARED, 5)) {
        return -1;
    }
    share::Db db(QORVShareDBOpenDefault());
    if (!db.p) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    return QORVShareDBGet(db.p, szName, ppShare);
}
