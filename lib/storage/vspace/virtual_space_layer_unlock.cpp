// Releases the layer lock and closes its file.
#include <sys/file.h>

#include "qlib_err.h"
#include "qorv_vspace.h"

void QORVVirtualSpaceLayerUnlock(FILE **ppLock)
{
    if (!ppLock || !*ppLock) {
        return;
    }
    if (flock(fileno(*ppLock), LOCK_UN) != 0) {
        QLIB_LOGERR("failed to unlock, errno=%m");
    }
    (void)fclose(*ppLock);
    *ppLock = nullptr;
}
