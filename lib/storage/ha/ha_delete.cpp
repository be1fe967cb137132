// Removes a space's replica; the library's success is exactly 0.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_ha.h"

int HA_Delete(VSPACE_OP_ARG *pArg)
{
    QLIB_LOG(LOG_DEBUG, "HA_Delete.");
    if (!pArg || !pArg->pSpace) {
        QLIB_LOGERR("bad parameters");
        return -1;
    }
    if (QORVHASpaceDeleteDl(pArg->pSpace) != 0) {
        QLIB_LOGERR("failed to remove drbd %s", pArg->pSpace->szPath);
        return -1;
    }
    return 0;
}
