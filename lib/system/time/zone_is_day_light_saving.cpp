// Whether the time zone keeps daylight-saving time, as the clock file
// records it: its key "UTC" carries the zone's daylight-saving flag.
#include <strings.h>
#include <syslog.h>

#include "qlib_file.h"
#include "qorv_time.h"
#include "qorv_time_int.h"

int QORVZoneIsDayLightSaving(int *pbDST)
{
    if (!pbDST) {
        syslog(LOG_ERR, "%s: parameter error", __func__);
        return -1;
    }
    *pbDST = 0;
    char szValue[64] = "";
    if (QLIBCFileGetKeyValue(QORV_CLOCK_FILE, "UTC", szValue, sizeof(szValue), 0) <= 0) {
        syslog(LOG_ERR, "%s: fail to get UTC", __func__);
        return -1;
    }
    if (strcasecmp(szValue, "true") == 0) {
        *pbDST = 1;
    }
    return 0;
}
