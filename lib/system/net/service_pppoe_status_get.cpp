// Whether PPPoE is on and its link runs ("adsl-connect" runs while it is
// up). A link running while PPPoE is switched off is stopped; with bRepair
// a switch left on without a link is turned off. The info lock is held
// shared, or exclusively when the switch may be rewritten.
#include <strings.h>

#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_net_int.h"

namespace
{

int Status(int bRepair)
{
    char szValue[64] = "";
    int ret = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "pppoe_enable", szValue, sizeof(szValue), 0);
    if (ret < 0) {
        return -1;
    }
    if (ret == 0) {
        return 0;
    }
    if (strcasecmp(szValue, "yes") != 0) {
        if (QLIBCPs("adsl-connect", nullptr, 0) > 0) {
            QLIBCProcSystem("/usr/sbin/adsl-stop > /dev/null 2>&1");
        }
        return 0;
    }
    int cLinks = QLIBCPs("adsl-connect", nullptr, 0);
    if (cLinks < 0) {
        return -1;
    }
    if (cLinks > 0) {
        return 1;
    }
    if (bRepair && QLIBCFileSetKeyValue(QLIB_INFO_FILE, "pppoe_enable", "no", QLIB_INFO_FORMAT) != 1) {
        return -1;
    }
    return 0;
}

} // namespace

int QORVServicePPPoEStatusGet(int bRepair)
{
    if (QLIBCFileLock(QLIB_LOCK_QORVINFO | (bRepair ? QLIB_LOCK_EXCLUSIVE : QLIB_LOCK_SHARED), 5) != 0) {
        return -1;
    }
    int ret = Status(bRepair);
    if (QLIBCFileUnlock(QLIB_LOCK_QORVINFO) != 0) {
        return -1;
    }
    return ret;
}
