// Reloads the FTP server, which reads the auto-block settings and list.
#include "qorv_daemon.h"
#include "qorv_firewall.h"

int AutoBlockIServiceReload()
{
    return QLIBNetService(QORV_SRV_FTP, QORV_SRV_RELOAD, nullptr) < 0 ? -1 : 0;
}
