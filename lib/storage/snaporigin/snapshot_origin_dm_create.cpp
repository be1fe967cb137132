// Makes the origin device of a volume over the device below it.
#include <syslog.h>

#include <cstdio>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_str.h"
#include "qorv_snaporigin.h"
#include "qorv_snaporigin_int.h"

int SnapshotOriginDmCreate(const char *szUnder, const char *szReference, char *szOut, size_t cbOut)
{
    if (!szUnder || !szReference || !szOut || cbOut == 0) {
        return -1;
    }
    char *szName = SnapshotOriginNameGet(szReference);
    if (!szName) {
        return -1;
    }
    std::string name = szName;
    QLIBCStrFree(szName);
    // Refused before anything is made: an origin whose path the caller
    // cannot take would be left behind unrecorded.
    std::string szPath = "/dev/mapper/" + name;
    if (szPath.size() >= cbOut) {
        QLIB_LOGERR("no room for %s", szPath.c_str());
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    std::string szCmd;
    if (!snaporigin::Dmsetup({"create", name}, snaporigin::Table(SnapshotOriginSectorsGet(szUnder), szUnder), szCmd)) {
        QLIB_LOGERR("Creating snapshot-origin of [%s] is failed\n", szCmd.c_str());
        return -1;
    }
    return QLIBCCopyOut(szOut, cbOut, szPath);
}
