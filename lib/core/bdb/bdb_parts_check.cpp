// Decides whether the open parts of a database still stand for their
// source files, or must be rebuilt, or reopened because another process
// rebuilt them meanwhile. The parts' names are looked at themselves, never
// through a link put in their place.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qlib_bdb.h"
#include "qlib_err.h"

namespace
{

// The error code of a failed stat() of a source file.
int StatErrorCode(int err)
{
    switch (err) {
    case EACCES:
        return ERR_ACCESS;
    case ENOMEM:
        return ERR_OUT_OF_MEMORY;
    case ENOENT:
        return ERR_NO_DEVICE;
    default:
        return ERR_STAT;
    }
}

} // namespace

int QLIBCBdbPartsCheck(const char *szPrefix, const char *const *rgszSuffix, PQLIBBDB const *rgpPart, int nParts,
                       const QLIBBDBSOURCE *rgSources, int nSources)
{
    for (int i = 0; i < nParts; ++i) {
        std::string path = std::string(szPrefix) + rgszSuffix[i];
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            QLIB_LOGERR("stat(%s) failed, so rebuild db. (errno=%s)", path.c_str(), strerror(errno));
            return QLIB_BDB_PARTS_REBUILD;
        }
        if (st.st_size < QLIB_BDB_PART_MIN_SIZE) {
            QLIB_LOGERR("st_size(%s)=%lld, so rebuild db.", path.c_str(), static_cast<long long>(st.st_size));
            return QLIB_BDB_PARTS_REBUILD;
        }
        int iDeprecated = QLIBCBdbDeprecatedGet(rgpPart[i]);
        if (iDeprecated == -1) {
            return -1;
        }
        if (iDeprecated == 1 || QLIBCBdbIsReplaced(rgpPart[i], path.c_str())) {
            return QLIB_BDB_PARTS_REOPEN;
        }
    }
    for (int i = 0; i < nSources; ++i) {
        const QLIBBDBSOURCE &s = rgSources[i];
        struct stat st;
        if (stat(s.szFile, &st) != 0) {
            QLIB_ERR_SET(StatErrorCode(errno));
            return -1;
        }
        int ret = QLIBCBdbIsNeedToRebuild(s.pDb, st.st_mtime);
        if (ret < 0) {
            return -1;
        }
        if (ret == 1) {
            return QLIB_BDB_PARTS_REBUILD;
        }
    }
    return QLIB_BDB_PARTS_CURRENT;
}
