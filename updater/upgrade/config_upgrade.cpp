// Entry of the configuration upgrade: checks the event and the build the
// system is upgraded from, then walks the migration tables.
#include "config_upgrade.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qlib_file.h"

namespace
{

struct EventName {
    const char *szName;
    ConfigUpdateEvent event;
};

constexpr EventName kEvents[] = {
    {"before_service_start", CONFIG_UPDATE_BEFORE_SERVICE_START},
    {"before_network_start", CONFIG_UPDATE_BEFORE_NETWORK_START},
    {"before_space_assemble", CONFIG_UPDATE_BEFORE_SPACE_ASSEMBLE},
    {"before_dazev_start", CONFIG_UPDATE_BEFORE_DAZEV_START},
    {"all", CONFIG_UPDATE_ALL},
};

} // namespace

int UPDTConfigUpgrade(const char *szVersionFile, const char *szEvent, int fSecondTable)
{
    if (!szVersionFile || !szVersionFile[0] || !szEvent) {
        QLIB_LOGERR("bad parameters");
        return -1;
    }
    const EventName *pEvent = nullptr;
    for (const EventName &e : kEvents) {
        if (strcmp(szEvent, e.szName) == 0) {
            pEvent = &e;
            break;
        }
    }
    if (!pEvent) {
        QLIB_LOGERR("bad parameters: %s", szEvent);
        return -1;
    }
    char szBuild[64] = "";
    if (QLIBCFileGetKeyValue(szVersionFile, "buildnumber", szBuild, sizeof(szBuild), 0) <= 0) {
        QLIB_LOGERR("failed to get buildnumber from %s", szVersionFile);
        return -1;
    }
    // A build that does not fit 32 bits is no build this system ever had.
    errno = 0;
    unsigned long ulBuild = strtoul(szBuild, nullptr, 10);
    if (ulBuild == 0 || ulBuild > UINT32_MAX || errno == ERANGE) {
        QLIB_LOGERR("bad original version number: %s, event: %s", szBuild, szEvent);
        return -1;
    }
    QLIB_LOGERR("Original version number before upgrade: %s, event: %s", szBuild, szEvent);
    return UPDTRunConfigUpdateTables(static_cast<uint32_t>(ulBuild), pEvent->event, fSecondTable) < 0 ? -1 : 0;
}
