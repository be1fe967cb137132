// Reads the expiry record of the domain entries of an account database.
#include <cstdlib>

#include "qlib_bdb.h"
#include "qorv_win.h"
#include "qorv_win_int.h"

int QORVWinBdbExpireTimeGet(PQLIBBDB pDb, void **ppValue)
{
    WIN_CHECK_ARG(nullptr != pDb, 0);
    WIN_CHECK_ARG(nullptr != ppValue, 0);
    void *pValue = nullptr;
    int cbValue = 0;
    if (QLIBCBdbGet(pDb, QORV_WIN_EXPIRE_TIME_KEY, QORV_WIN_EXPIRE_TIME_KEY_LEN, &pValue, &cbValue) != 0) {
        QLIBCBdbFree(pValue);
        return -1;
    }
    if (cbValue != 4) {
        QLIBCBdbFree(pValue);
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    *ppValue = pValue;
    return 0;
}
