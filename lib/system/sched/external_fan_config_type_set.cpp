// Sets the fan speed of the internal fans or of an expansion box and tells
// the hardware daemon, which drives the fans from the setting.
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_sched.h"

int QORVExternalFanConfigTypeSet(int nType)
{
    static const char *const rgszSpeed[] = {"high", "low", "low_stop", "high", "low"};
    int table = FanTypeTableKind(nType);
    if (table != QORV_FAN_TABLE_INTERNAL && table != QORV_FAN_TABLE_EBOX) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    bool bInternal = table == QORV_FAN_TABLE_INTERNAL;
    const char *szKey = bInternal ? "fan_config_type_internal" : "fan_config_type_ebox";
    if (QLIBCFileSetKeyValue(QLIB_INFO_FILE, szKey, rgszSpeed[nType], QLIB_INFO_FORMAT) < 0) {
        QLIB_LOGERR("Failed to set %s to %s [0x%04X]", szKey, rgszSpeed[nType], QLIBCErrGet());
        return -1;
    }
    return QORVDazevSignalSend(bInternal ? QORV_DAZEV_SIG_FAN_INTERNAL : QORV_DAZEV_SIG_FAN_EBOX) == 0 ? 0 : -1;
}
