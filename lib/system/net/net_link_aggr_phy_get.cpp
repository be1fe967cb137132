// The slaves of a bond as the kernel's bonding driver lists them, in the
// one line of "/sys/class/net/<bond>/bonding/slaves".
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "qlib_guard.h"
#include "qlib_str.h"
#include "qorv_net_int.h"

int QORVNetLinkAggrPhyGet(const QORVLINKAGGR *pLinkAggr, PQLIBSZLIST *ppslSlaves)
{
    if (!pLinkAggr || !ppslSlaves || !*ppslSlaves || !qnet::IsIfname(pLinkAggr->szBond)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FilePtr fp(fopen(qnet::BondSysPath(pLinkAggr->szBond, "slaves").c_str(), "re"));
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    char *szLine = nullptr;
    size_t cbLine = 0;
    if (getline(&szLine, &cbLine, fp.get()) < 0) {
        free(szLine);
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    int ret = QLIBCStrTok(szLine, " \t\n", ppslSlaves);
    free(szLine);
    return ret;
}
