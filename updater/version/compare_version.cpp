// Decides whether a patch may replace an installed system: both of major
// release 2 or later, the installed release past the intermediate releases
// a patch cannot skip (not checked when the system is installed over the
// network), and a newer build.
#include <cstdio>

#include "qlib_err.h"
#include "updater.h"
#include "version.h"

int UPDTCompareVersion(const SystemVersionInfo *pSystem, const PatchVersionInfo *pPatch, int fNetworkInstall,
                       int fEqualBuild, int *pCode)
{
    if (!pSystem || !pPatch || !pCode) {
        QLIB_LOGERR("bad parameters");
        return -1;
    }
    if (pSystem->major < 2 || pPatch->major < 2) {
        QLIB_LOGERR("orgMajorVersion=%d, patch version: %d", pSystem->major, pPatch->major);
        *pCode = UPDT_ERR_MAJOR;
        return -1;
    }
    if (!fNetworkInstall && pSystem->version < 400) {
        QLIB_LOGERR("orgKXMVersion=%d", pSystem->version);
        UPDTSetExtraMessage(pSystem->version <= 200 ? "Please upgrade to KXM 2.2 first."
                                                    : "Please upgrade to KXM 4.0 first.");
        *pCode = UPDT_ERR_RELEASE_GATE;
        return -1;
    }
    bool blNewer = fEqualBuild ? pPatch->build >= pSystem->build : pPatch->build > pSystem->build;
    QLIB_LOGERR("orgBuildNumber = %d, newBuildNumber=%d", pSystem->build, pPatch->build);
    if (!blNewer) {
        *pCode = UPDT_ERR_BUILD;
        return -1;
    }
    char szLine[160];
    (void)snprintf(szLine, sizeof(szLine), "Upgrade from version %d.%d.%d.%d to version %d.%d.%d.%d", pSystem->major,
                   pSystem->minor, pSystem->phase, pSystem->build, pPatch->major, pPatch->minor, pPatch->phase,
                   pPatch->build);
    UPDTLog(szLine);
    return 0;
}
