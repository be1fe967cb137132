// Reloads the daemons that serve shared folders after a share changed.
#include "qorv_daemon.h"

int QORVServiceFileServicesReload()
{
    return QLIBNetService(QORV_SRV_FILE_SERVICES, QORV_SRV_RELOAD, nullptr);
}
