// Deletes every record of a key.
#include <cerrno>

#include "qlib_bdb.h"
#include "qlib_bdb_int.h"
#include "qlib_err.h"

int QLIBCBdbDelete(PQLIBBDB pDb, const void *pKey, int cbKey)
{
    if (!pDb || !pDb->pDb || !pKey || cbKey <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    DBT key;
    QLIBCBdbDbtSet(&key, pKey, static_cast<size_t>(cbKey));
    // With flag 0 every record of the key is removed. A return of 1 means no record had the key
    // and is reported as ERR_NOT_FOUND; a negative return is an error taken from errno.
    int ret = pDb->pDb->del(pDb->pDb, &key, 0);
    if (ret < 0) {
        int err = errno;
        BDB_LOG_FAILURE("del", err);
        QLIB_ERR_SET(BDBErrnoCode(BDB_OP_DEL, err));
        return -1;
    }
    if (ret == 1) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    return 0;
}
