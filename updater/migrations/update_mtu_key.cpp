// Renames the MTU of the first LAN port from "MTUValue" to "eth0_mtu", the
// key the network start reads now. The old key goes only once the new one
// holds its value, so a failed write loses nothing.
#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"

int UpdateMTUKey()
{
    int ret = 0;
    char szValue[32] = "";
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, "MTUValue", szValue, sizeof(szValue), 0) > 0 &&
        QLIBCFileSetKeyValue(QLIB_INFO_FILE, "eth0_mtu", szValue, QLIB_INFO_FORMAT) < 0) {
        QLIB_LOGERR("Failed to update MTUValue in /etc/qorvinfo.conf.[0x%04X %s:%d]", QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        ret = -1;
    }
    if (ret == 0) {
        QLIBCFileRemoveKey(QLIB_INFO_FILE, "MTUValue");
    }
    QLIB_LOGERR("%s, err=%d", "UpdateMTUKey", ret);
    return ret;
}
