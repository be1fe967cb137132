// Stores a value, scrambled, under a key. A bookkeeping key ("#...") first
// loses its old records, so it exists once even where duplicates are kept.
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "qlib_bdb.h"
#include "qlib_bdb_int.h"
#include "qlib_crypt.h"
#include "qlib_err.h"

// Copies the value into a zeroed buffer of the same length through QLIBCBdbDbtEncode, so the file
// only ever holds the scrambled bytes. It then passes key and copy to Berkeley DB's put and
// returns 0, or -1 with the error record set. The unique_ptr frees the copy on every return.
int QLIBCBdbSet(PQLIBBDB pDb, const void *pKey, int cbKey, const void *pValue, int cbValue)
{
    if (!pDb || !pDb->pDb || !pKey || !pValue || cbKey <= 0 || cbValue <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::unique_ptr<void, decltype(&free)> pScrambled(calloc(static_cast<size_t>(cbValue), 1), &free);
    if (!pScrambled) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (QLIBCBdbDbtEncode(pValue, static_cast<size_t>(cbValue), pScrambled.get()) != 0) {
        return -1;
    }

    DBT key;
    DBT value;
    QLIBCBdbDbtSet(&key, pKey, static_cast<size_t>(cbKey));
    QLIBCBdbDbtSet(&value, pScrambled.get(), static_cast<size_t>(cbValue));
    // Only a negative return counts as failure: del returns 1 when the key is not in the file,
    // which is normal on a first store.
    if (*static_cast<const char *>(pKey) == '#' && pDb->pDb->del(pDb->pDb, &key, 0) < 0) {
        // errno is saved before the log call, which may change it.
        int err = errno;
        BDB_LOG_FAILURE("del", err);
        QLIB_ERR_SET(BDBErrnoCode(BDB_OP_DEL, err));
        return -1;
    }
    int ret = pDb->pDb->put(pDb->pDb, &key, &value, 0);
    if (ret < 0) {
        int err = errno;
        BDB_LOG_FAILURE("put", err);
        QLIB_ERR_SET(BDBErrnoCode(BDB_OP_PUT, err));
        return -1;
    }
    // A positive put return carries no errno, so it gets the generic write code.
    if (ret != 0) {
        QLIB_ERR_SET(ERR_DB_WRITE);
        return -1;
    }
    return 0;
}
