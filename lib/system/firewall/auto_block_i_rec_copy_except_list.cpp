// Record function of walk mode 2: copies every record whose address is not
// in a null-ended array of addresses to the output.
#include "qorv_firewall.h"
#include "qorv_firewall_int.h"

int AutoBlockIRecCopyExceptList(int fdOut, QORVAUTOBLOCKREC *pRec, void *pArg)
{
    for (char *const *psz = static_cast<char *const *>(pArg); *psz; ++psz) {
        if (AutoBlockIRecHasAddress(pRec, *psz)) {
            return 0;
        }
    }
    return AutoBlockIWriteAll(fdOut, pRec, sizeof(*pRec));
}
