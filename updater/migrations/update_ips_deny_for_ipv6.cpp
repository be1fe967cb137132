// The deny list and the failed-login list of the IP auto-block take the
// records that also hold IPv6 addresses.
#include "migrations.h"
#include "qlib_err.h"
#include "qorv_firewall.h"

int UpdateIPsdenyforIPv6()
{
    UPDTAutoBlockFileConvert(QORV_AUTOBLOCK_DENY_FILE);
    UPDTAutoBlockFileConvert("/tmp/login_fail.list");
    QLIB_LOGERR("%s, err = 0", "UpdateIPsdenyforIPv6");
    return 0;
}
