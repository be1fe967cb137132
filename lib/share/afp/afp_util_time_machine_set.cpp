// Makes a share the Time Machine share, or follows a rename of it.
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_utf8.h"
#include "qorv_afp.h"
#include "qorv_afp_int.h"

// With a null szOldName, szNewName always becomes the Time Machine share. Otherwise it follows a
// rename only when szOldName matches the current share, compared case-insensitively as UTF-8. Any
// other name returns 0 untouched.
int QORVAfpUtilTimeMachineSet(const char *szOldName, const char *szNewName)
{
    if (!szNewName) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szCurrent[492] = {};
    // When no share is set, szCurrent stays zero-filled, so it compares as an empty string at the
    // next step.
    if (QORVAfpUtilTimeMachineGet(szCurrent, sizeof(szCurrent)) < 0) {
        QLIB_LOGERR("Failed to get time machine share, errno=0x[%X]", QLIBCErrGet());
        return -1;
    }
    if (szOldName && QLIBCUnicodeUTF8StrCaseCmp(szOldName, szCurrent) != 0) {
        return 0;
    }
    // The steps run in order: the share key, then the map key, then the announce. Each failure
    // returns -1 at once and keeps what was already written, so a failed map write leaves the new
    // share key in place.
    if (QLIBCINFOSetKeyValue(QORV_AFP_TM_KEY, szNewName) != 0) {
        QLIB_LOGERR("Failed to QLIBCINFOSetKeyValue 'time_machine_share', errno=0x%X", QLIBCErrGet());
        return -1;
    }
    if (QLIBCINFOSetKeyValue(QORV_AFP_TM_MAP_KEY, szNewName) != 0) {
        QLIB_LOGERR("Failed to QLIBCINFOSetKeyValue 'time_machine_share_map', errno=0x%X", QLIBCErrGet());
        return -1;
    }
    if (AfpITimeMachineAnnounce() != 0) {
        QLIB_LOGERR("Failed to QLIBCINFOSetKeyValue 'time_machine_share', errno=0x%X", QLIBCErrGet());
        return -1;
    }
    return 0;
}
