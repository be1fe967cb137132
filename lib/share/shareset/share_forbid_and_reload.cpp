// Blocks access to a share while its data moves: the record is stored and
// written out "forbidden", and the file services reread it.
#include <unistd.h>

#include "qlib_err.h"
#include "qorv_daemon.h"
#include "qorv_shareset.h"

int ShareForbidAndReload(PQORVSHAREDB pShareDB, PQORVSHARE pShare, const char *szOldName)
{
    if (!pShareDB || !pShare) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    pShare->status |= QORV_SHARE_STATUS_BLOCKED;
    if (QORVShareDBSet(pShareDB, szOldName, pShare) != 0 || QORVShareDBDump(pShareDB) != 0) {
        return -1;
    }
    sleep(1);
    QORVServiceFileServicesReload();
    return 0;
}
