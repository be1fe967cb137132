// An absolute form of a path for the media indexer; home folders reached
// through "/var/services/homes" are resolved to their volume.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qorv_findex.h"

// Returns szPath itself when it is absolute and not under the homes prefix, otherwise szBuf.
// Returns null when the current folder cannot be read or the result does not fit.
const char *IndexAbsPath(const char *szPath, char *szBuf, int cbBuf)
{
    if (!szPath || !szBuf || cbBuf <= 0) {
        return nullptr;
    }
    const char *szAbs = szPath;
    if (szPath[0] != '/') {
        char szCwd[4096];
        if (!getcwd(szCwd, sizeof(szCwd))) {
            return nullptr;
        }
        // A leading "./" is dropped: with current folder "/volume1/x", "./a" gives "/volume1/x/a".
        std::string path = std::string(szCwd) + "/" + (strncmp(szPath, "./", 2) == 0 ? szPath + 2 : szPath);
        if (path.size() >= static_cast<size_t>(cbBuf)) {
            return nullptr;
        }
        memcpy(szBuf, path.c_str(), path.size() + 1);
        szAbs = szBuf;
    }
    if (strncmp(szAbs, "/var/services/homes/", 20) == 0) {
        char *szReal = realpath(szAbs, nullptr);
        // When realpath fails or its result does not fit, the unresolved absolute path is
        // returned.
        if (szReal && strlen(szReal) < static_cast<size_t>(cbBuf)) {
            memcpy(szBuf, szReal, strlen(szReal) + 1);
            free(szReal);
            return szBuf;
        }
        free(szReal);
    }
    return szAbs;
}
