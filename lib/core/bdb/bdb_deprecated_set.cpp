// Stores the caller's number under "#QORV@DEPRECATED".
#include "qlib_bdb.h"
#include "qlib_bdb_int.h"

int QLIBCBdbDeprecatedSet(PQLIBBDB pDb, int32_t value)
{
    return BDBNumberSet(pDb, QLIB_BDB_DEPRECATED_KEY, QLIB_BDB_DEPRECATED_KEY_LEN, static_cast<uint32_t>(value));
}
