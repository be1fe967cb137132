// Blocks done and total of a running mkfs, from the progress file it keeps
// in "/tmp" (believed only as a file of root's own).
#include <cerrno>
#include <cstdio>
#include <string>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_fs.h"

int QORVFSMkfsStatusGet(const char *szDevPath, uint64_t *pullDone, uint64_t *pullTotal)
{
    if (!szDevPath || !pullDone || !pullTotal) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szKey[128];
    if (QORVFSProgressKeyGet(szDevPath, szKey, sizeof(szKey)) != 0) {
        return -1;
    }
    std::string szFile = std::string("/tmp/mkfs.progress.") + szKey;
    FilePtr progress(storage::OwnFileOpen(szFile.c_str()));
    if (!progress) {
        QLIB_ERR_SET(errno == ENOENT ? ERR_NOT_EXIST : ERR_OPEN);
        QLIB_LOGERR("Failed to open file: %s , errno : %m", szFile.c_str());
        return -1;
    }
    char szLine[64] = {};
    unsigned long long ullDone = 0, ullTotal = 0;
    if (!fgets(szLine, sizeof(szLine), progress.get()) || sscanf(szLine, "%llu/%llu", &ullDone, &ullTotal) != 2) {
        QLIB_ERR_SET(ERR_STEP_FAILED);
        QLIB_LOGERR("Failed to sscanf '%s' from file: %s , errno : %m", szLine, szFile.c_str());
        return -1;
    }
    *pullDone = ullDone;
    *pullTotal = ullTotal;
    return 0;
}
