// The next share of an open database's cursor walk, in the byte order of
// the upper-cased names; the bookkeeping and list records ("#") are passed
// over.
#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

int QORVShareDBCursorGet(PQORVSHAREDB pShareDB, PQORVSHARE *ppShare)
{
    if (!pShareDB || !pShareDB->pDb || !ppShare) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    share::Heap<void> key;
    share::Heap<void> value;
    int cbKey = 0;
    int cbValue = 0;
    if (QLIBCBdbCursorGet(pShareDB->pDb, 1, &key.p, &cbKey, &value.p, &cbValue) != 0) {
        return -1;
    }
    return QORVShareDBUnPack(value.p, cbValue, ppShare);
}
