// The share offered for Time Machine backups.
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_lock.h"
#include "qorv_afp.h"

// Returns 1 with the share name copied into szBuf, and 0 when the key is missing or empty, leaving
// szBuf as it was. Returns -1 for bad arguments, a failed key read or a failed copy.
int QORVAfpUtilTimeMachineGet(char *szBuf, int cbBuf)
{
    if (!szBuf || cbBuf <= 0) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szValue[492] = {};
    int ret = QLIBCFileGetKeyValue(QLIB_INFO_FILE, QORV_AFP_TM_KEY, szValue, sizeof(szValue), 0);
    if (ret < 0) {
        QLIB_LOGERR("Failed to QLIBCFileGetKeyValue 'time_machine_share', errno=0x%X", QLIBCErrGet());
        return -1;
    }
    // An empty value counts the same as a missing key, which is how the delete path clears the
    // share.
    if (ret == 0 || !szValue[0]) {
        QLIB_LOG(LOG_DEBUG, "key time_machine_share is not found");
        return 0;
    }
    // Any nonzero result from the copy is reported as -1.
    if (QLIBCCopyOut(szBuf, static_cast<size_t>(cbBuf), szValue) != 0) {
        return -1;
    }
    return 1;
}
