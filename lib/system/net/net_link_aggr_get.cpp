// Reads a bond from the kernel's bonding driver: its slaves, its mode and,
// for an 802.3ad bond, whether a link partner answers. A bond the driver
// lists no slaves for reads as no bond.
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform.h"
#include "qlib_guard.h"
#include "qlib_str.h"
#include "qorv_net_int.h"

namespace
{

// The no-partner flag of an 802.3ad bond, from the driver's status file.
int32_t NoPartner(const char *szBond)
{
    int fd = PLATOpenKernelFile(qnet::BondStatusPath(szBond).c_str(), O_CLOEXEC);
    FilePtr fp(fd < 0 ? nullptr : fdopen(fd, "r"));
    if (!fp) {
        if (fd >= 0) {
            close(fd);
        }
        QLIB_ERR_SET(ERR_NO_ITEM);
        return 1;
    }
    char *szLine = nullptr;
    size_t cbLine = 0;
    ssize_t cch;
    bool bPartner = false;
    while ((cch = getline(&szLine, &cbLine, fp.get())) >= 0) {
        if (qnet::BondPartnerLine(std::string_view(szLine, static_cast<size_t>(cch)), &bPartner)) {
            break;
        }
    }
    free(szLine);
    return bPartner ? 0 : 1;
}

} // namespace

int QORVNetLinkAggrGet(const char *szBond, QORVLINKAGGR *pLinkAggr)
{
    // The bond name becomes part of the driver's paths: never cut, never a
    // way into another folder.
    if (!szBond || !pLinkAggr || !qnet::IsIfname(szBond)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    memset(pLinkAggr, 0, sizeof(*pLinkAggr));
    memcpy(pLinkAggr->szBond, szBond, strlen(szBond));

    SzListPtr slaves(QLIBCSzListAlloc(1024));
    if (!slaves) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    PQLIBSZLIST psl = slaves.release();
    int cSlaves = QORVNetLinkAggrPhyGet(pLinkAggr, &psl);
    slaves.reset(psl);
    if (cSlaves <= 0) {
        pLinkAggr->nMode = QORV_BOND_NONE;
        return 0;
    }
    for (int i = 0; i < cSlaves; ++i) {
        if (QORVNetLinkAggrOptSlaveAdd(pLinkAggr, QLIBCSzListGet(psl, static_cast<int>(psl->nItem) - cSlaves + i)) !=
            0) {
            return -1;
        }
    }

    FilePtr fp(fopen(qnet::BondSysPath(szBond, "mode").c_str(), "re"));
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    char *szLine = nullptr;
    size_t cbLine = 0;
    ssize_t cch = getline(&szLine, &cbLine, fp.get());
    if (cch < 0) {
        free(szLine);
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    std::string line(szLine, static_cast<size_t>(cch));
    free(szLine);
    pLinkAggr->nMode = qnet::BondModeOfLine(line);
    if (pLinkAggr->nMode == QORV_BOND_NONE) {
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        QLIB_LOGERR("Non-supported bonding mode [%s]", line.c_str());
        return 0;
    }
    if (pLinkAggr->nMode == QORV_BOND_8023AD) {
        pLinkAggr->blNoPartner = NoPartner(szBond);
    }
    return 0;
}
