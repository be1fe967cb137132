// Takes a space's origin away; a failed removal keeps szSnapOrigin so that
// a later deletion tries again.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_snaporigin.h"

int SnapshotOriginDevRemove(SPACE_INFO *pSpace)
{
    if (!pSpace || pSpace->szSnapOrigin[0] == '\0') {
        return 0;
    }
    if (SnapshotOriginDmRemove(pSpace->szReference, pSpace->szSnapOrigin) != 0) {
        QLIB_LOGERR("Deleting snapshot-origin of %s fail\n", pSpace->szPath);
        return -1;
    }
    pSpace->szSnapOrigin[0] = '\0';
    return 0;
}
