// Stops or starts the network-backup service: the rsync daemon, the
// network-backup daemon and, on a model with SSH, the SSH daemon, through
// which backups over SSH arrive.
#include <cstring>
#include <initializer_list>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_netbkp.h"

int QORVNetBkpService(int action)
{
    const char *szWord = action == QORV_NETBKP_STOP ? "stop" : (action == QORV_NETBKP_START ? "start" : nullptr);
    if (!szWord) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    for (const char *szScript : {"/usr/qorv/etc/rc.d/S84rsyncd.sh", "/usr/qorv/etc/rc.d/S85qorvnetbkpd.sh"}) {
        if (QLIBCProcExec(szScript, szWord) < 0) {
            return -1;
        }
    }
    char szSsh[16] = {};
    if (QLIBCFileGetKeyValue(QLIB_DEFAULTS_INFO_FILE, "supportssh", szSsh, sizeof(szSsh), 0) <= 0) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    if (strcmp(szSsh, "yes") != 0) {
        return 0;
    }
    const char *szSshWord = action == QORV_NETBKP_STOP ? "restart" : "start";
    return QLIBCProcExec("/usr/qorv/etc/rc.d/S95sshd.sh", szSshWord) < 0 ? -1 : 0;
}
