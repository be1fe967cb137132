// The address facts of one interface of the default listing, chosen by its
// place in the listing or by its configured address. Runs under the host
// lock held shared, so the configuration files are not replaced meanwhile.
#include <syslog.h>

#include <cstring>
#include <memory>
#include <new>

#include "qorv_net_int.h"

int QORVNetGetCard1(int index, const char *szAddr, QORVNETINFO *pNetInfo)
{
    if (!pNetInfo || (!szAddr && static_cast<unsigned>(index) >= QORV_NET_MAX_IF)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    qnet::HostLock lock;
    if (!lock.Held()) {
        QLIB_ERR_SET(ERR_LOCK);
        return -1;
    }
    std::unique_ptr<QLIBNETIFINFO[]> pIfInfo(new (std::nothrow) QLIBNETIFINFO[QORV_NET_MAX_IF]());
    if (!pIfInfo) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int count = QLIBNetGetInterfaceInfo(pIfInfo.get(), QORV_NET_MAX_IF, QLIB_NET_IF_DEFAULT);
    if (count < 0) {
        syslog(LOG_ERR, "%s(%d): %s", __func__, __LINE__, "Get interface info fail.");
        return -1;
    }
    if (count == 0) {
        syslog(LOG_ERR, "%s(%d): %s", __func__, __LINE__, "No interface.");
        return 0;
    }
    if (index >= count) {
        return 0;
    }

    const QLIBNETIFINFO *pCard = nullptr;
    if (!szAddr) {
        pCard = &pIfInfo[index];
    } else {
        for (int i = 0; i < count && !pCard; ++i) {
            char szIP[20] = "";
            if (QORVLnxGetIP(pIfInfo[i].szIfname, szIP, sizeof(szIP)) == 1 && strcmp(szIP, szAddr) == 0) {
                pCard = &pIfInfo[i];
            }
        }
        if (!pCard) {
            return 0;
        }
    }

    memset(pNetInfo, 0, sizeof(*pNetInfo));
    memcpy(pNetInfo->szIfname, pCard->szIfname, sizeof(pNetInfo->szIfname));
    memcpy(pNetInfo->hwaddr, pCard->hwaddr, sizeof(pNetInfo->hwaddr));
    pNetInfo->nLink = pCard->nLinkState == QLIB_NET_LINK_RUNNING ? 1 : 0;
    return QORVNetGetIfIPConfig(pNetInfo->szIfname, pNetInfo) == 0 ? 1 : -1;
}
