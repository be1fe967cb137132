// Puts the origin on a volume as a layer: made once, its device handed up.
#include <syslog.h>

#include <cstdio>

#include "qlib_err.h"
#include "qlib_str.h"
#include "qorv_snaporigin.h"

int SnapshotOrigin_Create(VSPACE_OP_ARG *pArg, char *szDev, size_t cbDev)
{
    if (!pArg || !pArg->pSpace || !pArg->szDev || !szDev) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (SnapshotOriginDevCreate(pArg->pSpace, pArg->szDev) != 0) {
        QLIB_LOGERR("Failed to create snapshot-origin of %s is failed", pArg->szDev);
        return -1;
    }
    char *szPath = SnapshotOriginDevPathGet(pArg->pSpace->szReference);
    if (cbDev > 0) {
        snprintf(szDev, cbDev, "%s", szPath ? szPath : "");
    }
    QLIBCStrFree(szPath);
    return 0;
}
