// Tells whether a database is stale against its source file's time. A
// database without a recorded time answers -1, not 1: callers decide.
#include "qlib_bdb.h"

int QLIBCBdbIsNeedToRebuild(PQLIBBDB pDb, time_t timeSync)
{
    time_t timeStored = 0;
    if (QLIBCBdbConfSyncTimeGet(pDb, &timeStored) != 0) {
        return -1;
    }
    // Compared as stored: four bytes.
    return static_cast<uint32_t>(timeStored) != static_cast<uint32_t>(timeSync) ? 1 : 0;
}
