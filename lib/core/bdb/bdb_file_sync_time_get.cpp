// Reads the modification time recorded for a source file.
#include <string>

#include "qlib_bdb.h"
#include "qlib_bdb_int.h"
#include "qlib_err.h"

int QLIBCBdbFileSyncTimeGet(PQLIBBDB pDb, const char *szFileName, time_t *ptimeSync)
{
    if (!pDb) {
        QLIB_LOG_INVALID_ARG("((void *)0) != pDb", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!szFileName) {
        QLIB_LOG_INVALID_ARG("NULL != szFileName", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!ptimeSync) {
        QLIB_LOG_INVALID_ARG("NULL != ptimeSync", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string szKey;
    // The record's key is derived from the file name, so each source file has its own time.
    if (!BDBFileSyncKey(szFileName, &szKey)) {
        return -1;
    }
    uint32_t value = 0;
    // The key length counts the terminating NUL, as the setter's does, so both use the same bytes.
    // The stored 32-bit value is widened to time_t.
    if (BDBNumberGet(pDb, szKey.c_str(), static_cast<int>(szKey.size() + 1), &value) != 0) {
        return -1;
    }
    *ptimeSync = static_cast<time_t>(value);
    return 0;
}
