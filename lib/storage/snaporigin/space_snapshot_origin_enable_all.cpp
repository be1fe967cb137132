// Switches the origin on and puts it on every volume. The switch stays on
// when at least one volume got its origin; when every volume tried failed,
// or the volumes cannot be listed, it goes back to "no".
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_snaporigin.h"

int QORVSpaceSnapshotOriginEnableAll()
{
    SPACE_INFO *pList = nullptr;
    if (QLIBCINFOSetKeyValue("enable_snapshot_origin", "yes") != 0) {
        QLIB_LOGERR("failed to set key value [%s] to yes", "enable_snapshot_origin");
    } else if (QORVSpaceInfoEnumByType(SPACE_TYPE_VOLUME, &pList) < 0) {
        QLIB_LOGERR("Space enumeration fail\n");
    } else {
        int nDone = 0;
        int nFailed = 0;
        for (SPACE_INFO *pSpace = pList; pSpace; pSpace = pSpace->pNext) {
            if (QORVVirtualSpaceCreate(pSpace, VSPACE_ID_SNAPSHOT_ORG, nullptr, nullptr, 0) != 0) {
                QLIB_LOGERR("failed to create snapshot-origin on [%s] [0x%04X %s:%d]", pSpace->szReference,
                            QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
                ++nFailed;
            } else {
                ++nDone;
            }
        }
        if (nDone > 0 || nFailed == 0) {
            QORVSpaceInfoFree(pList);
            return 0;
        }
    }
    if (QLIBCINFOSetKeyValue("enable_snapshot_origin", "no") != 0) {
        QLIB_LOGERR("failed to set key value [%s] to no", "enable_snapshot_origin");
    }
    QORVSpaceInfoFree(pList);
    return -1;
}
