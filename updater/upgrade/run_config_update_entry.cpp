// Runs one migration row when its event is asked for (or "all") and its
// build is 0 or not older than the build upgraded from.
#include "config_upgrade.h"
#include "qlib_err.h"

int UPDTRunConfigUpdateEntry(const ConfigUpdateEntry *pEntry, uint32_t prevBuild, int32_t event)
{
    if (!pEntry) {
        return -1;
    }
    bool fEvent = pEntry->event == event || event == CONFIG_UPDATE_ALL;
    bool fBuild = pEntry->build == 0 || pEntry->build >= prevBuild;
    if (!fEvent || !fBuild) {
        return 0;
    }
    if (pEntry->build == 0) {
        if (pEntry->pfnUpdate() < 0) {
            QLIB_LOGERR("failed to update config for version: %d", static_cast<int>(prevBuild));
            return -1;
        }
        return 0;
    }
    QLIB_LOGERR("update config for version: %d", static_cast<int>(pEntry->build));
    return pEntry->pfnUpdate() < 0 ? -1 : 0;
}
