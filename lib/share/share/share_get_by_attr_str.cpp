// Finds the share that holds a path, under the share lock held shared.
#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

// The lookup writes its result through ppShare, so a null one is refused before any lock is taken.
int QORVShareGetByAttrStr(const char *szShareAttr, int iAttr, PQORVSHARE *ppShare)
{
    if (!szShareAttr) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szShareAttr", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!ppShare) {
        QLIB_LOG_INVALID_ARG("NULL != ppShare", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The shared lock is held for the whole read; if it cannot be taken, -1 is returned without
    // opening the database.
    share::Lock lock;
    if (!lock.Take(QLIB_LOCK_SMB | QLIB_LOCK_SHARED, 5)) {
        return -1;
    }
    share::Db db(QORVShareDBOpenDefault());
    if (!db.p) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // db and lock are locals, so they are destroyed in reverse order of declaration after this
    // call: the database handle before the lock.
    return QORVShareDBGetByAttrStr(db.p, szShareAttr, iAttr, ppShare);
}
