// Moves rebuilt parts over the live ones, one rename each, in the order
// given: a reader opens either an old or a new part, never a half-written
// one. rename() replaces what stands at a live name (a link put there
// included) without following it; only a folder can stand in the way, and
// an empty one is removed.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "qlib_bdb.h"
#include "qlib_err.h"

int QLIBCBdbPartsRename(const char *szTmpPrefix, const char *szLivePrefix, const char *const *rgszSuffix, int nSuffix)
{
    for (int i = 0; i < nSuffix; ++i) {
        std::string from = std::string(szTmpPrefix) + rgszSuffix[i];
        std::string to = std::string(szLivePrefix) + rgszSuffix[i];
        int ret = rename(from.c_str(), to.c_str());
        int err = ret != 0 ? errno : 0;
        if (err == EISDIR && rmdir(to.c_str()) == 0) {
            ret = rename(from.c_str(), to.c_str());
            err = ret != 0 ? errno : 0;
        }
        if (ret != 0) {
            errno = err;
            QLIB_LOGERR("rename(%s, %s) = (%d)/%m", from.c_str(), to.c_str(), ret);
            QLIB_ERR_SET(err == EACCES ? ERR_ACCESS : ERR_RENAME);
            return -1;
        }
    }
    return 0;
}
