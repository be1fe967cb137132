// Makes a volume's origin follow a new size of the device below it: the
// new table is loaded, then the device is suspended and resumed so that
// the table takes effect.
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_str.h"
#include "qorv_snaporigin.h"
#include "qorv_snaporigin_int.h"

int SnapshotOriginDmReload(SPACE_INFO *pSpace, const char *szUnder)
{
    if (!szUnder || !pSpace || pSpace->szSnapOrigin[0] == '\0') {
        return 0;
    }
    char *szName = SnapshotOriginNameGet(pSpace->szReference);
    if (!szName) {
        QLIB_LOGERR("Can't parse Volume %s\n", pSpace->szReference);
        return -1;
    }
    std::string name = szName;
    QLIBCStrFree(szName);
    const std::string table = snaporigin::Table(SnapshotOriginSectorsGet(szUnder), szUnder);
    const struct {
        const char *szVerb;
        const std::string &table;
    } steps[] = {{"reload", table}, {"suspend", std::string()}, {"resume", std::string()}};
    for (const auto &step : steps) {
        std::string szCmd;
        if (!snaporigin::Dmsetup({step.szVerb, name}, step.table, szCmd)) {
            QLIB_LOGERR("Update size of snapshot-origin of %s fail\n", szUnder);
            QLIB_LOGERR(" in executing: %s\n", szCmd.c_str());
            return -1;
        }
    }
    return 0;
}
