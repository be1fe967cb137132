// Switches PPPoE on or off: the switch "pppoe_enable" of the settings and
// the link itself, started and stopped by the PPPoE tools. A link that
// cannot be started leaves the switch off.
#include <sys/wait.h>

#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_net_int.h"

namespace
{

// The exit status of a shell command line, -1 when it did not end normally.
int RunStatus(const char *szCmdLine)
{
    int status = QLIBCProcSystem(szCmdLine);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int QORVServicePPPoEEnable(int op)
{
    if (op != QORV_PPPOE_ON && op != QORV_PPPOE_OFF) {
        QLIB_LOG_INVALID_ARG("(op == 1 || op == 0)", op);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (op == QORV_PPPOE_OFF) {
        if (QLIBCINFOSetKeyValue("pppoe_enable", "no") != 0) {
            QLIBCINFOSetKeyValue("pppoe_enable", "yes");
            return -1;
        }
        RunStatus("/usr/sbin/adsl-stop > /dev/null 2>&1");
        return 0;
    }
    if (QLIBCINFOSetKeyValue("pppoe_enable", "yes") != 0) {
        QLIBCINFOSetKeyValue("pppoe_enable", "no");
        return -1;
    }
    int status = RunStatus("/usr/sbin/adsl-start > /dev/null 2>&1");
    if (status == 0) {
        return 0;
    }
    QLIBCINFOSetKeyValue("pppoe_enable", "no");
    return status == QORV_PPPOE_NO_LINK ? QORV_PPPOE_NO_LINK : -1;
}
