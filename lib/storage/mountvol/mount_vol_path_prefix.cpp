// The first n components of an absolute path: the mount point a volume
// path lies below.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_mountvol.h"

// Slashes are skipped between components but kept in the copy: "//a//b/c" with n 2 gives "//a//b".
int MountVolPathPrefix(const char *szPath, int n, char *szBuf, size_t cbBuf)
{
    if (!szPath || szPath[0] != '/' || n < 1 || !szBuf) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string path(szPath);
    size_t end = 0;
    for (int i = 0; i < n; ++i) {
        size_t start = path.find_first_not_of('/', end);
        // A path with fewer than n components is a failure, not the whole path.
        if (start == std::string::npos) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
        end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
    }
    // Room is needed for end bytes plus the terminator.
    if (end + 1 > cbBuf) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    memcpy(szBuf, path.data(), end);
    szBuf[end] = '\0';
    return 0;
}
