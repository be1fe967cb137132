// Sets the speed type of the internal fans from the model's fan table, so
// that models with a dual fan mode start in the quiet mode this release
// expects. A type-4 model already in "low_stop" stays there: the row meets
// its own output again on the next start after an update.
#include <cstring>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_sched.h"

int UpdateDefaultFanSpeedType()
{
    int ret = 0;
    int nSet = -1; // the fan type to set, -1 for none
    char szSpeed[64] = "";
    switch (QORVExternalFanTypeCheck()) {
    case 1:
        break;
    case 2:
        nSet = 1;
        break;
    case 3:
        if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, "fan_config_type_internal", szSpeed, sizeof(szSpeed), 0) == 0) {
            nSet = 0;
        }
        break;
    case 4: {
        int cb = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "fan_config_type_internal", szSpeed, sizeof(szSpeed), 0);
        bool fLow = cb > 0 && (strcmp(szSpeed, "low") == 0 || strcmp(szSpeed, "low_stop") == 0);
        nSet = fLow ? 2 : 1;
        break;
    }
    default:
        QLIB_LOGERR("Cannot get the correct type of fan table");
        ret = -1;
        break;
    }
    if (nSet >= 0 && QORVExternalFanConfigTypeSet(nSet) < 0) {
        ret = -1;
    }
    QLIB_LOGERR("%s, err: %d", "UpdateDefaultFanSpeedType", ret);
    return ret;
}
