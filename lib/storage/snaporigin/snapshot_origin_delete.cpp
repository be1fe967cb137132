// Takes the origin layer off a volume.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_snaporigin.h"

int SnapshotOrigin_Delete(VSPACE_OP_ARG *pArg)
{
    if (!pArg || !pArg->pSpace) {
        QLIB_LOGERR("bad parameters");
        return -1;
    }
    // A space with no origin recorded returns 0 here, so deleting an origin-less volume, or
    // deleting twice, succeeds.
    if (SnapshotOriginDevRemove(pArg->pSpace) != 0) {
        QLIB_LOGERR("failed to remove snapshot-origin %s", pArg->pSpace->szPath);
        return -1;
    }
    return 0;
}
