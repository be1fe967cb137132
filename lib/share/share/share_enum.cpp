// Lists the names of the shares of some kinds under the share lock held
// shared.
#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

int QORVShareEnum(PQLIBSZLIST *ppList, int iMask)
{
    if (!ppList || !*ppList) {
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
    const QORVSHAREENUMOPS ops = {nullptr, ShareEnumMatch, nullptr};
    return QORVShareDBEnumInternal(db.p, ppList, &ops, nullptr, &iMask);
}
