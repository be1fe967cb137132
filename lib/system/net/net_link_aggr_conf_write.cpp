// Writes the configuration files of a new bond: the bond's file takes over
// the first slave's address settings and gets the bonding options of its
// mode, and every slave's file becomes a slave of the bond. A failure puts
// back the slave files this call changed and removes the bond's file.
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_szhash.h"
#include "qorv_net_int.h"

namespace
{

// "BONDING_OPTS" of each mode, its double quotes part of the stored value.
const char *OptionsOf(int mode)
{
    switch (mode) {
    case QORV_BOND_8023AD:
        return "\"mode=4 use_carrier=0 miimon=100 updelay=100 lacp_rate=fast\"";
    case QORV_BOND_BALANCE_ALB:
        return "\"mode=balance-alb use_carrier=0 miimon=100 updelay=100\"";
    case QORV_BOND_ACTIVE_BACKUP:
        return "\"mode=active-backup use_carrier=0 miimon=100 updelay=100 primary=eth0\"";
    default:
        return nullptr;
    }
}

bool RecordOk(const QORVLINKAGGR &agg)
{
    if (!qnet::IsIfname(agg.szBond) || agg.nSlave < 2 || agg.nSlave > QORV_BOND_MAX_SLAVES || !OptionsOf(agg.nMode)) {
        return false;
    }
    for (int i = 0; i < agg.nSlave; ++i) {
        if (!qnet::IsIfname(agg.rgszSlave[i])) {
            return false;
        }
    }
    return true;
}

// The bond's own file; false when its rewrite failed.
bool WriteBondFile(const QORVLINKAGGR &agg, const std::string &bondFile)
{
    SzHashPtr set(QLIBCSzHashAlloc(1024));
    SzHashPtr drop(QLIBCSzHashAlloc(1024));
    if (!set || !drop) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return false;
    }
    qnet::CopyFile(qnet::IfcfgPath(agg.rgszSlave[0]), bondFile);
    PQLIBSZHASH pshSet = set.release();
    PQLIBSZHASH pshDrop = drop.release();
    char szProto[16] = "";
    bool ok = true;
    if (QLIBCFileGetKeyValue(bondFile.c_str(), "BOOTPROTO", szProto, sizeof(szProto), 0) <= 0 ||
        !qnet::IsAddressProto(szProto)) {
        ok = QLIBCSzHashSetValue(&pshSet, "BOOTPROTO", "dhcp") >= 0;
    }
    ok = ok && QLIBCSzHashSetValue(&pshSet, "DEVICE", agg.szBond) >= 0 &&
         QLIBCSzHashSetValue(&pshSet, "ONBOOT", "yes") >= 0 && QLIBCSzHashSetValue(&pshSet, "USERCTL", "no") >= 0 &&
         QLIBCSzHashSetValue(&pshSet, "BONDING_OPTS", OptionsOf(agg.nMode)) >= 0 &&
         QLIBCSzHashSetValue(&pshDrop, "MASTER", "") >= 0 && QLIBCSzHashSetValue(&pshDrop, "SLAVE", "") >= 0;
    set.reset(pshSet);
    drop.reset(pshDrop);
    return ok && QLIBCFileSetKeys(bondFile.c_str(), pshSet, pshDrop, QORV_IFCFG_FORMAT) >= 0;
}

} // namespace

int QORVNetLinkAggrConfWrite(const QORVLINKAGGR *pLinkAggr)
{
    if (!pLinkAggr || !RecordOk(*pLinkAggr)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const QORVLINKAGGR &agg = *pLinkAggr;
    // Copies an earlier removal left behind are no state to go back to:
    // only the copies this call makes may be restored.
    for (int i = 0; i < agg.nSlave; ++i) {
        unlink(qnet::SavedPath(agg.rgszSlave[i]).c_str());
    }
    std::string bondFile = qnet::IfcfgPath(agg.szBond);
    bool ok = WriteBondFile(agg, bondFile);
    for (int i = 0; ok && i < agg.nSlave; ++i) {
        ok = QORVNetLinkAggrConfSetSlave(agg.rgszSlave[i], 1, &agg) == 0;
    }
    for (int i = 0; i < agg.nSlave; ++i) {
        std::string saved = qnet::SavedPath(agg.rgszSlave[i]);
        if (ok) {
            unlink(saved.c_str());
        } else if (access(saved.c_str(), F_OK) == 0) {
            qnet::MoveFile(saved, qnet::IfcfgPath(agg.rgszSlave[i]));
        }
    }
    if (!ok) {
        unlink(bondFile.c_str());
        return -1;
    }
    return 0;
}
