// Clears the Time Machine share when the deleted share was it.
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_utf8.h"
#include "qorv_afp.h"
#include "qorv_afp_int.h"

// Returns 0 both when nothing changes and after the share is cleared. Nothing changes when no Time
// Machine share is set or when szName differs from it under the UTF-8 case-insensitive comparison.
// Returns -1 for a null name, a failed read, or a failed clear or announce.
int QORVAfpUtilTimeMachineDel(const char *szName)
{
    if (!szName) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szCurrent[492] = {};
    int ret = QORVAfpUtilTimeMachineGet(szCurrent, sizeof(szCurrent));
    if (ret < 0) {
        QLIB_LOGERR("Failed to get time machine share, errno=0x[%X]", QLIBCErrGet());
        return -1;
    }
    // A return of 0 from the getter means no share is set, so any name is ignored.
    if (ret == 0 || QLIBCUnicodeUTF8StrCaseCmp(szName, szCurrent) != 0) {
        return 0;
    }
    // An empty value reads back as no share at the getter's empty check. The || skips the announce
    // when the write fails.
    if (QLIBCINFOSetKeyValue(QORV_AFP_TM_KEY, "") != 0 || AfpITimeMachineAnnounce() != 0) {
        QLIB_LOGERR("Failed to QLIBCINFOSetKeyValue 'time_machine_share', errno=0x%X", QLIBCErrGet());
        return -1;
    }
    return 0;
}
