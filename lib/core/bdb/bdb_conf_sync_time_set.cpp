// Records the source file's time at the rebuild of a database, so the next
// reader can tell whether the database is stale.
#include "qlib_bdb.h"
#include "qlib_bdb_int.h"

int QLIBCBdbConfSyncTimeSet(PQLIBBDB pDb, time_t timeSync)
{
    return BDBNumberSet(pDb, QLIB_BDB_SYNC_TIME_KEY, QLIB_BDB_SYNC_TIME_KEY_LEN, static_cast<uint32_t>(timeSync));
}
