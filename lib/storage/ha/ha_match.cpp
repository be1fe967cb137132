// Volumes and iSCSI targets can be replicated.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_ha.h"

int HA_Match(VSPACE_MATCH_ARG *pArg)
{
    if (!pArg) {
        QLIB_LOGERR("bad parameters");
        return 0;
    }
    return pArg->nSpaceType == SPACE_TYPE_VOLUME || pArg->nSpaceType == SPACE_TYPE_ISCSI ? 1 : 0;
}
