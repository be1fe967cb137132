// Adds a slave name to a bond record, whose names stay sorted by byte
// order and unique so that two records of one bond compare equal.
#include <cstdlib>
#include <cstring>

#include "qorv_net_int.h"

namespace
{

int CompareNames(const void *pA, const void *pB)
{
    return strncmp(static_cast<const char *>(pA), static_cast<const char *>(pB), 16);
}

} // namespace

int QORVNetLinkAggrOptSlaveAdd(QORVLINKAGGR *pLinkAggr, const char *szName)
{
    if (!pLinkAggr || !szName || pLinkAggr->nSlave < 0 || pLinkAggr->nSlave > QORV_BOND_MAX_SLAVES) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // A slave name becomes the name of its configuration file.
    if (!qnet::IsIfname(szName)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (pLinkAggr->nSlave == QORV_BOND_MAX_SLAVES) {
        QLIB_ERR_SET(ERR_LIST_FULL);
        return -1;
    }
    // The key is stored as a whole entry, zero-padded like the others (the
    // name fits, as checked above).
    char szKey[16] = "";
    memcpy(szKey, szName, strlen(szName) + 1);
    if (bsearch(szKey, pLinkAggr->rgszSlave, pLinkAggr->nSlave, sizeof(pLinkAggr->rgszSlave[0]), CompareNames)) {
        QLIB_ERR_SET(ERR_ITEM_EXISTS);
        return -1;
    }
    memcpy(pLinkAggr->rgszSlave[pLinkAggr->nSlave], szKey, sizeof(szKey));
    ++pLinkAggr->nSlave;
    qsort(pLinkAggr->rgszSlave, pLinkAggr->nSlave, sizeof(pLinkAggr->rgszSlave[0]), CompareNames);
    return 0;
}
