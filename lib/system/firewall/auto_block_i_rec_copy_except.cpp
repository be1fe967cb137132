// Record function of walk mode 1: copies every record but those of one
// address to the output, and tells the walk when it met that address.
#include "qorv_firewall.h"
#include "qorv_firewall_int.h"

int AutoBlockIRecCopyExcept(int fdOut, QORVAUTOBLOCKREC *pRec, void *pArg)
{
    if (AutoBlockIRecHasAddress(pRec, static_cast<const char *>(pArg))) {
        return 2;
    }
    return AutoBlockIWriteAll(fdOut, pRec, sizeof(*pRec));
}
