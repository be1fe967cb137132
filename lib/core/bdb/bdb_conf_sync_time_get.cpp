// Reads the source file's time recorded at the last rebuild.
#include "qlib_bdb.h"
#include "qlib_bdb_int.h"
#include "qlib_err.h"

int QLIBCBdbConfSyncTimeGet(PQLIBBDB pDb, time_t *ptimeSync)
{
    if (!ptimeSync) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    uint32_t value = 0;
    if (BDBNumberGet(pDb, QLIB_BDB_SYNC_TIME_KEY, QLIB_BDB_SYNC_TIME_KEY_LEN, &value) != 0) {
        return -1;
    }
    *ptimeSync = static_cast<time_t>(value);
    return 0;
}
