// Clears the web file manager's cached domain share lists, which go stale
// whenever the SMB service starts again. Entries are removed by their whole
// name relative to the folder, however long, and never through a link.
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
    // The folder lives in "/tmp": a link put in its place must not lead
    // the removals into the folder it names.
    int fdOpen = open(QORV_WEBFM_CACHE_DIR, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DirPtr dir(fdOpen >= 0 ? fdopendir(fdOpen) : nullptr);
    if (!dir) {
        if (fdOpen >= 0) {
            close(fdOpen);
        } else if (errno == ELOOP || errno == ENOTDIR) {
            QLIB_LOGERR("%s is not a folder, left alone", QORV_WEBFM_CACHE_DIR);
        }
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
