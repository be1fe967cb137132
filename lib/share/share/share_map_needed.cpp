// Whether a share's settings belong in the share right map: a share of an
// external disk by its name's class, or any share when the board says the
// mapping files hold every share.
#include "qorv_nfs.h"
#include "qorv_share.h"

int QORVShareMapNeeded(const char *szName, int *piClass)
{
    if (!szName) {
        return 0;
    }
    int iClass = QORVShareNameClassGet(szName);
    if (piClass) {
        *piClass = iClass;
    }
    if (iClass & (QORV_SHARE_CLASS_EXTERNAL | QORV_SHARE_CLASS_SATA)) {
        return 1;
    }
    return QORVBiosCapabilityGet() == 1 ? 1 : 0;
}
