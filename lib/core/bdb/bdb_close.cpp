// Closes a database and frees its handle. Berkeley DB writes the changed
// pages now, so a failed close means the file is incomplete: it is
// reported, and a caller rebuilding the file must not move it into place.
#include <cerrno>
#include <cstdlib>

#include "qlib_bdb.h"
#include "qlib_bdb_int.h"
#include "qlib_err.h"

int QLIBCBdbClose(PQLIBBDB pDb)
{
    if (!pDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int ret = 0;
    if (pDb->pDb && pDb->pDb->close(pDb->pDb) != 0) {
        int err = errno;
        BDB_LOG_FAILURE("close", err);
        QLIB_ERR_SET(BDBErrnoCode(BDB_OP_CLOSE, err));
        ret = -1;
    }
    free(pDb);
    return ret;
}
