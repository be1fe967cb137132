// Clears the web file manager's cached domain share lists, which go stale
// whenever the SMB service starts again. Entries are removed by their whole
// name relative to the folder, however long.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_domainlist.h"

int QORVWinWebfmDomainCacheClean()
{
    DirPtr dir(opendir(QORV_WEBFM_CACHE_DIR));
    if (!dir) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    int fdDir = dirfd(dir.get());
    while (dirent *pEntry = readdir(dir.get())) {
        const char *szName = pEntry->d_name;
        if (!strstr(szName, "webfm.domain.validshare")) {
            continue;
        }
        if (unlinkat(fdDir, szName, 0) != 0 && errno == EISDIR) {
            unlinkat(fdDir, szName, AT_REMOVEDIR);
        }
    }
    return 0;
}
