// Record function of walk mode 3: empties the records of one address where
// they stand (in a mapping opened for writing).
#include <cstring>

#include "qorv_firewall.h"
#include "qorv_firewall_int.h"

int AutoBlockIRecClear(int, QORVAUTOBLOCKREC *pRec, void *pArg)
{
    if (AutoBlockIRecHasAddress(pRec, static_cast<const char *>(pArg))) {
        pRec->ulTime = 0;
        memset(pRec->szIP, 0, sizeof(pRec->szIP));
    }
    return 0;
}
