// Records a source file's modification time in the database built from
// it, under a key of its own, so each source can be checked on its own.
#include <sys/stat.h>

#include <string>

#include "qlib_bdb.h"
#include "qlib_bdb_int.h"
#include "qlib_err.h"

int QLIBCBdbFileSyncTimeSet(PQLIBBDB pDb, const char *szFileName)
{
    if (!pDb) {
        QLIB_LOG_INVALID_ARG("((void *)0) != pDb", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!szFileName) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szFileName", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string szKey;
    if (!BDBFileSyncKey(szFileName, &szKey)) {
        return -1;
    }
    struct stat st;
    if (stat(szFileName, &st) != 0 || st.st_nlink == 0) {
        QLIB_ERR_SET(ERR_STAT);
        return -1;
    }
    return BDBNumberSet(pDb, szKey.c_str(), static_cast<int>(szKey.size() + 1), static_cast<uint32_t>(st.st_mtime));
}
