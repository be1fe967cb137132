// Puts the origin on a volume as a layer: made once, its device handed up.
#include <syslog.h>

#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_str.h"
#include "qorv_snaporigin.h"

int SnapshotOrigin_Create(VSPACE_OP_ARG *pArg, char *szDev, size_t cbDev)
{
    if (!pArg || !pArg->pSpace || !pArg->szDev || !szDev) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char *szRaw = SnapshotOriginDevPathGet(pArg->pSpace->szReference);
    std::string szPath = szRaw ? szRaw : "";
    QLIBCStrFree(szRaw);
    // A device the caller's buffer cannot take is not made at all.
    if (cbDev > 0 && szPath.size() >= cbDev) {
        QLIB_LOGERR("no room for %s", szPath.c_str());
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    if (SnapshotOriginDevCreate(pArg->pSpace, pArg->szDev) != 0) {
        QLIB_LOGERR("Failed to create snapshot-origin of %s is failed", pArg->szDev);
        return -1;
    }
    return cbDev > 0 ? QLIBCCopyOut(szDev, cbDev, szPath) : 0;
}
