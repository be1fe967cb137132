// Builds a new share database from the share configuration under a name of
// this process's own and moves it over the live file, so every reader
// opens either the old or the new database, never a half-built one.
#include <string>

#include "qlib_err.h"
#include "qorv_share.h"

int QORVShareDBRebuild()
{
    static const char *const rgszSuffix[] = {""};
    const std::string tmpPath = QLIBCBdbTempPrefix(QORV_SHARE_DB_TMP);
    // A process that died with this pid may have left its file; it would
    // be opened as a built database.
    QLIBCBdbPartsRemove(tmpPath.c_str(), rgszSuffix, 1);
    PQORVSHAREDB pTmp = nullptr;
    if (QORVShareDBOpen(&pTmp, tmpPath.c_str()) < 0) {
        QLIBCBdbPartsRemove(tmpPath.c_str(), rgszSuffix, 1);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    int ret = QLIBCBdbPartsRename(tmpPath.c_str(), QORV_SHARE_DB, rgszSuffix, 1);
    QORVShareDBClose(pTmp);
    if (ret != 0) {
        QLIBCBdbPartsRemove(tmpPath.c_str(), rgszSuffix, 1);
    }
    return ret;
}
