// Record function of walk mode 4: ends the walk with 1 at the first record
// of the address.
#include "qorv_firewall.h"
#include "qorv_firewall_int.h"

int AutoBlockIRecFind(int, QORVAUTOBLOCKREC *pRec, void *pArg)
{
    return AutoBlockIRecHasAddress(pRec, static_cast<const char *>(pArg)) ? 1 : 0;
}
