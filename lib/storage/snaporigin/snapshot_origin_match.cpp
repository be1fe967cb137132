// Only volumes carry a snapshot origin.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_snaporigin.h"

int SnapshotOrigin_Match(VSPACE_MATCH_ARG *pArg)
{
    if (!pArg) {
        QLIB_LOGERR("bad parameters");
        return 0;
    }
    return pArg->nSpaceType == SPACE_TYPE_VOLUME ? 1 : 0;
}
