// The replica of a space already stands: only its device is asked for.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_ha.h"

int HA_Load(VSPACE_OP_ARG *pArg, char *szDev, size_t cbDev)
{
    QLIB_LOG(LOG_DEBUG, "HA_Load.");
    if (!pArg || !pArg->pSpace || !pArg->szDev || !szDev) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        QLIB_LOGERR("bad parameters");
        return -1;
    }
    if (QORVHADrbdCheckDl(pArg->pSpace, szDev,
                          static_cast<int>(cbDev < size_t{VSPACE_DEV_SIZE} ? cbDev : size_t{VSPACE_DEV_SIZE})) < 0) {
        QLIB_LOGERR("failed to get drbd dev name for %s", pArg->pSpace->szPath);
        return -1;
    }
    return 0;
}
