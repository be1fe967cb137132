// Whether the domain entries of an account database are stale: they live
// for 300 seconds from their expiry record, and without one they are stale.
// A record that cannot be read for another reason leaves them in use.
#include <cstdint>
#include <cstring>
#include <ctime>

#include "qlib_bdb.h"
#include "qlib_err.h"
#include "qorv_win.h"

int QORVWinBdbIsNeedToRebuild(PQLIBBDB pDb)
{
    if (!pDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    void *pValue = nullptr;
    if (QORVWinBdbExpireTimeGet(pDb, &pValue) != 0) {
        return QLIBCErrGet() == ERR_NOT_FOUND ? 1 : 0;
    }
    uint32_t stored = 0;
    memcpy(&stored, pValue, sizeof(stored));
    QLIBCBdbFree(pValue);
    uint32_t age = static_cast<uint32_t>(time(nullptr)) - stored;
    return age > 300 ? 1 : 0;
}
