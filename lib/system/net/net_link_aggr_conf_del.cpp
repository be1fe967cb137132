// Removes a bond's configuration: the first slave takes over the bond's
// address settings, every slave's file becomes a plain interface file
// again and the bond's file goes. A failure puts back the slave files this
// call changed, the first slave's as it was before the bond's settings
// were copied over it.
#include <unistd.h>

#include <string>

#include "qorv_net_int.h"

int QORVNetLinkAggrConfDel(const QORVLINKAGGR *pLinkAggr)
{
    // The first slave takes the bond's settings: a bond without one is no
    // record to remove.
    if (!pLinkAggr || !qnet::IsIfname(pLinkAggr->szBond) || pLinkAggr->nSlave < 1 ||
        pLinkAggr->nSlave > QORV_BOND_MAX_SLAVES || !pLinkAggr->rgszSlave[0][0]) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const QORVLINKAGGR &agg = *pLinkAggr;
    for (int i = 0; i < agg.nSlave; ++i) {
        if (agg.rgszSlave[i][0] && !qnet::IsIfname(agg.rgszSlave[i])) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    // Copies an earlier removal left behind are no state to go back to.
    for (int i = 0; i < agg.nSlave; ++i) {
        if (agg.rgszSlave[i][0]) {
            unlink(qnet::SavedPath(agg.rgszSlave[i]).c_str());
        }
    }
    std::string bondFile = qnet::IfcfgPath(agg.szBond);
    qnet::FilesSnapshot firstSlave;
    firstSlave.Take(qnet::IfcfgPath(agg.rgszSlave[0]));
    bool ok = true;
    if (!qnet::CopyFile(bondFile, qnet::IfcfgPath(agg.rgszSlave[0]))) {
        QLIB_ERR_SET(ERR_EXEC);
        ok = false;
    }
    for (int i = 0; ok && i < agg.nSlave; ++i) {
        if (agg.rgszSlave[i][0]) {
            ok = QORVNetLinkAggrConfSetSlave(agg.rgszSlave[i], 0, nullptr) == 0;
        }
    }
    if (ok) {
        unlink(bondFile.c_str());
        return 0;
    }
    for (int i = 0; i < agg.nSlave; ++i) {
        std::string saved = agg.rgszSlave[i][0] ? qnet::SavedPath(agg.rgszSlave[i]) : "";
        if (!saved.empty() && access(saved.c_str(), F_OK) == 0) {
            qnet::MoveFile(saved, qnet::IfcfgPath(agg.rgszSlave[i]));
        }
    }
    firstSlave.Restore();
    return -1;
}
