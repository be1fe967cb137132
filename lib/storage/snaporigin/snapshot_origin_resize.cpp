// The origin layer following a new size of the device below it.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_snaporigin.h"

int SnapshotOrigin_Resize(VSPACE_RESIZE_ARG *pArg)
{
    if (!pArg || !pArg->pSpace || !pArg->szUnderDev) {
        QLIB_LOGERR("bad parameters");
        return -1;
    }
    if (SnapshotOriginDmReload(pArg->pSpace, pArg->szUnderDev) != 0) {
        QLIB_LOGERR("failed to update size on %s", pArg->szUnderDev);
        return -1;
    }
    return 0;
}
