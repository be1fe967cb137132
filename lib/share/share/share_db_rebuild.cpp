// Builds a new share database from the share configuration under a name of
// this process's own and moves it over the live file, so every reader
// opens either the old or the new database, never a half-built one.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "qlib_err.h"
#include "qorv_share.h"

int QORVShareDBRebuild()
{
    std::string tmpPath = std::string(QORV_SHARE_DB_TMP) + "." + std::to_string(getpid());
    // A process that died with this pid may have left its file; it would
    // be opened as a built database.
    unlink(tmpPath.c_str());
    PQORVSHAREDB pTmp = nullptr;
    if (QORVShareDBOpen(&pTmp, tmpPath.c_str()) < 0) {
        unlink(tmpPath.c_str());
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    int ret = 0;
    if (rename(tmpPath.c_str(), QORV_SHARE_DB) != 0) {
        QLIB_ERR_SET(errno == EACCES ? ERR_ACCESS : ERR_RENAME);
        ret = -1;
    }
    QORVShareDBClose(pTmp);
    if (ret != 0) {
        unlink(tmpPath.c_str());
    }
    return ret;
}
