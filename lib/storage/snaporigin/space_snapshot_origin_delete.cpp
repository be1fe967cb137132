// Takes the origin off one space through its layer stack.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_snaporigin.h"

int QORVSpaceSnapshotOriginDelete(SPACE_INFO *pSpace)
{
    if (!pSpace) {
        return -1;
    }
    if (QORVVirtualSpaceDelete(pSpace, VSPACE_ID_SNAPSHOT_ORG, nullptr, 0) != 0) {
        QLIB_LOGERR("failed to delete snapshot_origin on [%s] [0x%04X %s:%d]", pSpace->szReference, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    return 0;
}
