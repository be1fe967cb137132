// Takes the origin off every volume, going on past the ones that fail; the
// switch "enable_snapshot_origin" is left as it is.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_snaporigin.h"

int QORVSpaceSnapshotOriginDeleteAll()
{
    SPACE_INFO *pList = nullptr;
    if (QORVSpaceInfoEnumByType(SPACE_TYPE_VOLUME, &pList) < 0) {
        QLIB_LOGERR("Space enumeration fail\n");
        return -1;
    }
    for (SPACE_INFO *pSpace = pList; pSpace; pSpace = pSpace->pNext) {
        if (QORVVirtualSpaceDelete(pSpace, VSPACE_ID_SNAPSHOT_ORG, nullptr, 0) != 0) {
            QLIB_LOGERR("failed to delete snapshot_origin on [%s] [0x%04X %s:%d]", pSpace->szReference, QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        }
    }
    QORVSpaceInfoFree(pList);
    return 0;
}
