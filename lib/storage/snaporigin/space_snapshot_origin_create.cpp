// Puts the origin on one space through its layer stack.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_snaporigin.h"

int QORVSpaceSnapshotOriginCreate(SPACE_INFO *pSpace)
{
    if (!pSpace) {
        return -1;
    }
    if (QORVVirtualSpaceCreate(pSpace, VSPACE_ID_SNAPSHOT_ORG, nullptr, nullptr, 0) != 0) {
        QLIB_LOGERR("failed to create snapshot-origin on [%s] [0x%04X %s:%d]", pSpace->szReference, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    return 0;
}
