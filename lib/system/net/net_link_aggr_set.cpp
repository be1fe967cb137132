// Makes a bond what a record says: removes it (mode 0), creates it or
// changes its mode or slaves. The network is stopped with "/etc/rc.network"
// around the rewrite of the configuration files and always started again.
// Creating or removing a bond runs the "net/ifname_change" hooks before and
// after, since interface names appear or go away; a changed bond keeps its
// name and runs none. A failed change puts every file back as it was.
#include <cstring>
#include <vector>

#include "qlib_proc.h"
#include "qorv_net_int.h"
#include "qorv_plugin.h"

namespace
{

enum class Action { Create, Remove, Change };

// The hook lists of a create or remove: names that go away, names that
// take their place.
void HookArgs(PLUGIN_COMMON_DATA *pPlugin, Action action, const QORVLINKAGGR &agg, int nResult)
{
    std::vector<const char *> slaves;
    slaves.reserve(static_cast<size_t>(agg.nSlave));
    for (int i = 0; i < agg.nSlave; ++i) {
        slaves.push_back(agg.rgszSlave[i]);
    }
    const char *rgszBond[] = {agg.szBond};
    if (action == Action::Create) {
        QORVNetPluginArgSet(pPlugin, slaves.data(), agg.nSlave, rgszBond, 1, nResult);
    } else {
        QORVNetPluginArgSet(pPlugin, rgszBond, 1, slaves.data(), agg.nSlave, nResult);
    }
}

// The files a change may touch: the bond's and every slave's, old and new.
void TakeFiles(qnet::FilesSnapshot *pSnapshot, const QORVLINKAGGR &cur, const QORVLINKAGGR &req)
{
    pSnapshot->Take(qnet::IfcfgPath(cur.szBond));
    for (const QORVLINKAGGR *pAgg : {&cur, &req}) {
        for (int i = 0; i < pAgg->nSlave && i < QORV_BOND_MAX_SLAVES; ++i) {
            if (qnet::IsIfname(pAgg->rgszSlave[i])) {
                pSnapshot->Take(qnet::IfcfgPath(pAgg->rgszSlave[i]));
                pSnapshot->Take(qnet::SavedPath(pAgg->rgszSlave[i]));
            }
        }
    }
}

} // namespace

int QORVNetLinkAggrSet(const QORVLINKAGGR *pLinkAggr)
{
    if (!pLinkAggr || !pLinkAggr->szBond[0] || pLinkAggr->nMode < QORV_BOND_NONE ||
        pLinkAggr->nMode > QORV_BOND_ACTIVE_BACKUP || !qnet::IsIfname(pLinkAggr->szBond)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (pLinkAggr->nMode != QORV_BOND_NONE) {
        if (pLinkAggr->nSlave < 0 || pLinkAggr->nSlave > QORV_BOND_MAX_SLAVES) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
        for (int i = 0; i < pLinkAggr->nSlave; ++i) {
            if (strnlen(pLinkAggr->rgszSlave[i], sizeof(pLinkAggr->rgszSlave[i])) == sizeof(pLinkAggr->rgszSlave[i])) {
                QLIB_ERR_SET(ERR_BAD_PARAMETER);
                return -1;
            }
        }
    }
    QORVLINKAGGR req = *pLinkAggr;
    QORVLINKAGGR cur;
    if (QORVNetLinkAggrGet(req.szBond, &cur) != 0) {
        return -1;
    }
    Action action;
    if (req.nMode == QORV_BOND_NONE) {
        if (cur.nMode == QORV_BOND_NONE) {
            return 0;
        }
        // Every slave the bond has now is given back.
        action = Action::Remove;
        req.nSlave = cur.nSlave;
        memcpy(req.rgszSlave, cur.rgszSlave, sizeof(req.rgszSlave));
    } else if (cur.nMode == QORV_BOND_NONE) {
        action = Action::Create;
    } else if (memcmp(&req, &cur, sizeof(req)) == 0) {
        return 0;
    } else {
        action = Action::Change;
    }

    PLUGIN_COMMON_DATA plugin;
    memset(&plugin, 0, sizeof(plugin));
    if (action != Action::Change) {
        if (QORVPluginInit("net", "net/ifname_change", &plugin) != 0) {
            QLIB_LOGERR("Fail to execute net plugin (PRE) [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
        } else {
            HookArgs(&plugin, action, req, 0);
            if (QORVPluginAction(QORV_PLUGIN_PRE, &plugin) != 0) {
                QLIB_LOGERR("Fail to execute net plugin (PRE) [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                            QLIBCErrGetLine());
            }
        }
    }

    QLIBCProcExec("/etc/rc.network", "stop");
    int ret;
    if (action == Action::Remove) {
        ret = QORVNetLinkAggrConfDel(&req);
    } else if (action == Action::Create) {
        ret = QORVNetLinkAggrConfWrite(&req);
    } else {
        qnet::FilesSnapshot before;
        TakeFiles(&before, cur, req);
        QORVNetLinkAggrConfDel(&cur);
        ret = QORVNetLinkAggrConfWrite(&req);
        if (ret != 0) {
            before.Restore();
        }
    }
    QLIBCProcExec("/etc/rc.network", "start");

    if (action != Action::Change) {
        HookArgs(&plugin, action, req, ret);
        if (QORVPluginAction(QORV_PLUGIN_POST, &plugin) != 0) {
            QLIB_LOGERR("Fail to execute net plugin (POST) [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
        }
        QORVPluginExit(&plugin);
    }
    return ret;
}
