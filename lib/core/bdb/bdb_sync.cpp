// Writes a database's changed pages now rather than at its close: a mark
// other processes must see cannot wait for a close that may never come.
#include <cerrno>

#include "qlib_bdb.h"
#include "qlib_bdb_int.h"
#include "qlib_err.h"

int QLIBCBdbSync(PQLIBBDB pDb)
{
    if (!pDb || !pDb->pDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (pDb->pDb->sync(pDb->pDb, 0) != 0) {
        int err = errno;
        BDB_LOG_FAILURE("sync", err);
        QLIB_ERR_SET(err == ENOSPC ? ERR_NO_SPACE : ERR_DB_WRITE);
        return -1;
    }
    return 0;
}
