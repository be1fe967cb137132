// Opens the parts of a database. The live parts are never created here:
// a missing one is the caller's cue to rebuild. Parts under any other
// prefix are new files a build is about to fill.
#include <fcntl.h>

#include <string>

#include "qlib_bdb.h"
#include "qlib_err.h"

int QLIBCBdbPartsOpen(const char *szPrefix, int blLive, const char *const *rgszSuffix, PQLIBBDB *const *rgppPart,
                      int nParts, int iDupPart)
{
    int nChanged = 0;
    for (int i = 0; i < nParts; ++i) {
        std::string path = std::string(szPrefix) + rgszSuffix[i];
        int blDup = i == iDupPart ? 1 : 0;
        PQLIBBDB *ppPart = rgppPart[i];
        *ppPart = QLIBCBdbOpen(path.c_str(), O_RDWR, blDup);
        if (*ppPart) {
            continue;
        }
        ++nChanged;
        if (blLive) {
            continue;
        }
        *ppPart = QLIBCBdbOpen(path.c_str(), O_RDWR | O_CREAT, blDup);
        if (!*ppPart || QLIBCBdbDeprecatedSet(*ppPart, 0) != 0) {
            QLIB_LOGERR("QLIBCBdbOpen [%s] failed. qorverr=0x%04X", path.c_str(), QLIBCErrGet());
            return -1;
        }
    }
    return nChanged > 0 ? 1 : 0;
}
