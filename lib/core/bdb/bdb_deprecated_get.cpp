// Reads the number under "#QORV@DEPRECATED"; -1 when it cannot be read.
#include "qlib_bdb.h"
#include "qlib_bdb_int.h"

int QLIBCBdbDeprecatedGet(PQLIBBDB pDb)
{
    uint32_t value = 0;
    if (BDBNumberGet(pDb, QLIB_BDB_DEPRECATED_KEY, QLIB_BDB_DEPRECATED_KEY_LEN, &value) != 0) {
        return -1;
    }
    return static_cast<int32_t>(value);
}
