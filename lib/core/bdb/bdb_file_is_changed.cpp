// Tells whether a source file changed since its time was recorded. A file
// without a recorded time counts as changed; a file that is gone counts as
// time 0, so it differs from any recent record.
#include <sys/stat.h>

#include <cstdlib>

#include "qlib_bdb.h"
#include "qlib_err.h"

int QLIBCBdbFileIsChanged(PQLIBBDB pDb, const char *szFileName, int nTolerance)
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
    struct stat st;
    int64_t fileTime = stat(szFileName, &st) == 0 ? static_cast<uint32_t>(st.st_mtime) : 0;
    time_t timeStored = 0;
    if (QLIBCBdbFileSyncTimeGet(pDb, szFileName, &timeStored) != 0) {
        return 1;
    }
    int64_t diff = fileTime - static_cast<int64_t>(timeStored);
    return llabs(diff) > static_cast<int64_t>(nTolerance) ? 1 : 0;
}
