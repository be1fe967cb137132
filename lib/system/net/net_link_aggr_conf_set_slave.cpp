// Turns one interface's configuration file into a slave of a bond, or back
// into a plain interface file. The file is first copied to "<file>.saved",
// which the bond writers put back when their change fails.
#include <cstring>
#include <memory>
#include <string>

#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_szhash.h"
#include "qorv_net_int.h"

int QORVNetLinkAggrConfSetSlave(const char *szIfname, int bToSlave, const QORVLINKAGGR *pLinkAggr)
{
    if (!szIfname || (bToSlave && !pLinkAggr)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Both names become file names or values of the interface file.
    if (!qnet::IsIfname(szIfname) || (bToSlave && !qnet::IsIfname(pLinkAggr->szBond))) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    SzHashPtr set(QLIBCSzHashAlloc(1024));
    SzHashPtr drop(QLIBCSzHashAlloc(1024));
    if (!set || !drop) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    PQLIBSZHASH pshSet = set.release();
    PQLIBSZHASH pshDrop = drop.release();
    std::string file = qnet::IfcfgPath(szIfname);
    bool ok = QLIBCSzHashSetValue(&pshSet, "DEVICE", szIfname) >= 0;
    if (bToSlave) {
        ok = ok && QLIBCSzHashSetValue(&pshSet, "BOOTPROTO", "none") >= 0 &&
             QLIBCSzHashSetValue(&pshSet, "USERCTL", "no") >= 0 &&
             QLIBCSzHashSetValue(&pshSet, "MASTER", pLinkAggr->szBond) >= 0 &&
             QLIBCSzHashSetValue(&pshSet, "SLAVE", "yes") >= 0;
        for (const char *szKey : {"IPADDR", "NETMASK", "NETWORK", "BROADCAST"}) {
            ok = ok && QLIBCSzHashSetValue(&pshDrop, szKey, "") >= 0;
        }
    } else {
        char szProto[16] = "";
        if (QLIBCFileGetKeyValue(file.c_str(), "BOOTPROTO", szProto, sizeof(szProto), 0) <= 0 ||
            !qnet::IsAddressProto(szProto)) {
            ok = ok && QLIBCSzHashSetValue(&pshSet, "BOOTPROTO", "dhcp") >= 0;
        }
        for (const char *szKey : {"USERCTL", "BONDING_OPTS", "MASTER", "SLAVE"}) {
            ok = ok && QLIBCSzHashSetValue(&pshDrop, szKey, "") >= 0;
        }
    }
    set.reset(pshSet);
    drop.reset(pshDrop);
    if (!ok) {
        return -1;
    }
    qnet::CopyFile(file, qnet::SavedPath(szIfname));
    return QLIBCFileSetKeys(file.c_str(), pshSet, pshDrop, QORV_IFCFG_FORMAT) < 0 ? -1 : 0;
}
