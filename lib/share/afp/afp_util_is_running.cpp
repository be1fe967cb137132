// Whether AFP is switched on and its daemon is there. The switch counts as
// on unless it is missing or "no".
#include <strings.h>

#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_afp.h"

int QORVAfpUtilIsRunning()
{
    char szValue[16] = {};
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, "runafp", szValue, sizeof(szValue), 0) <= 0 ||
        strcasecmp(szValue, "no") == 0) {
        return 0;
    }
    return QLIBCProcAliveByPidFile(QORV_AFPD_PID_FILE) == 1 ? 1 : 0;
}
