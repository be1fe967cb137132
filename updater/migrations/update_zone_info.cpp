// Applies the configured time zone again at every start, so the zone's
// file, its short rule and the clock file are those of the zone files this
// release ships.
#include <syslog.h>

#include <cstddef>
#include <vector>

#include "migrations.h"
#include "qlib_err.h"
#include "qorv_time.h"

int UpdateZoneInfo()
{
    std::vector<char> zone(256);
    int cbNeeded = 0;
    int ret = QORVZoneGet(zone.data(), static_cast<int>(zone.size()), &cbNeeded);
    if (ret < 0 && QLIBCErrGet() == ERR_BUFFER_SIZE && cbNeeded > 0) {
        zone.assign(static_cast<size_t>(cbNeeded), '\0');
        ret = QORVZoneGet(zone.data(), static_cast<int>(zone.size()), &cbNeeded);
    }
    if (ret < 0) {
        QLIB_LOGERR("get timezone failed");
        return -1;
    }
    syslog(LOG_WARNING, "update zoneinfo: %s", zone.data());
    if (QORVZoneSet(zone.data()) < 0) {
        QLIB_LOGERR("set timezone failed");
        return -1;
    }
    return 0;
}
