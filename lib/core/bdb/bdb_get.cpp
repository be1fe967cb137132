// Reads the value of a key and unscrambles it into the caller's buffer.
// In a database with duplicates Berkeley DB picks which record of the key.
#include <cerrno>

#include "qlib_bdb.h"
#include "qlib_bdb_int.h"
#include "qlib_err.h"

int QLIBCBdbGet(PQLIBBDB pDb, const void *pKey, int cbKey, void **ppValue, int *pcbValue)
{
    if (!pDb || !pDb->pDb || !pKey || cbKey <= 0 || !ppValue || !pcbValue) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    DBT key;
    DBT value = {nullptr, 0};
    QLIBCBdbDbtSet(&key, pKey, static_cast<size_t>(cbKey));
    int ret = pDb->pDb->get(pDb->pDb, &key, &value, 0);
    if (ret < 0) {
        int err = errno;
        BDB_LOG_FAILURE("get", err);
        QLIB_ERR_SET(BDBErrnoCode(BDB_OP_GET, err));
        return -1;
    }
    if (ret == 1) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    return QLIBCBdbDbtCopyout(&value, ppValue, pcbValue, 1);
}
