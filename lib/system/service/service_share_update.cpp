// Keeps the service links in step with a share that was created or got
// another name. The shared-folder operation goes on whatever happens to the
// links, so failures are only logged.
#include "qlib_err.h"
#include "qorv_service.h"

int QORVServiceShareUpdate(const char *szOldShare, const char *szNewShare, const char *szNewPath)
{
    if (!szOldShare || !szNewShare || !szNewPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int iOldId = QORVServiceIdGet(szOldShare);
    if (iOldId > 0 && QORVServiceLinkRemove(iOldId) != 0) {
        QLIB_LOGERR("(%s) Failed to execute QORVServiceLinkRemove , SERV_SHARE_ID : %d.\n", __func__, iOldId);
    }
    int iNewId = QORVServiceIdGet(szNewShare);
    if (iNewId > 0 && QORVServiceLinkSet(iNewId, szNewPath) != 0) {
        QLIB_LOGERR("(%s) Failed to execute QORVServiceLinkSet , SERV_SHARE_ID : %d, share name : %s, volume : %s.\n",
                    __func__, iNewId, szNewShare, szNewPath);
    }
    return 0;
}
