// Brings a database kept as parts up to date: rebuilt by this process when
// stale, the old parts then marked for the processes that still hold them.
#include "qlib_bdb.h"
#include "qlib_err.h"

int QLIBCBdbPartsCheckAndRebuild(const char *szPrefix, const char *const *rgszSuffix, PQLIBBDB const *rgpPart,
                                 int nParts, const QLIBBDBSOURCE *rgSources, int nSources, int (*pfnRebuild)(),
                                 const char *szRebuildName)
{
    int verdict = QLIBCBdbPartsCheck(szPrefix, rgszSuffix, rgpPart, nParts, rgSources, nSources);
    if (verdict < 0) {
        return -1;
    }
    if (verdict == QLIB_BDB_PARTS_CURRENT) {
        return 0;
    }
    if (verdict == QLIB_BDB_PARTS_REBUILD) {
        if (pfnRebuild() != 0) {
            QLIB_LOGERR("%s failed, qorverr=0x%04X", szRebuildName, QLIBCErrGet());
            return -1;
        }
        // The old files, still open here and maybe elsewhere, are marked;
        // the close that follows the reopen writes the mark into them. A
        // damaged old part may not take it: this process goes on to the
        // new files all the same, and the others see the part replaced.
        for (int i = 0; i < nParts; ++i) {
            if (QLIBCBdbDeprecatedSet(rgpPart[i], 1) != 0) {
                QLIB_LOGERR("marking %s%s deprecated failed, qorverr=0x%04X", szPrefix, rgszSuffix[i], QLIBCErrGet());
            }
        }
    }
    return 1;
}
