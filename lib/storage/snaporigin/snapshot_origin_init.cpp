// The layer's start: at boot and at first load the stale nodes are swept.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_snaporigin.h"

int SnapshotOrigin_Init(int nKind)
{
    if (nKind != 1 && nKind != 2) {
        return 0;
    }
    if (SnapshotOriginModuleInit() != 0) {
        QLIB_LOGERR("Failed to init snapshot origin, [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    return 0;
}
