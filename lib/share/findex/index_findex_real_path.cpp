// The absolute, link-free form of a path as the daemon will see it. Only a
// leading "./" is dropped from a relative path: any other name beginning
// with '.' is a name of its own.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_findex.h"

char *IndexFindexRealPath(const char *szPath)
{
    if (!szPath) {
        return nullptr;
    }
    std::string path;
    if (szPath[0] == '/') {
        path.assign(szPath, strnlen(szPath, 4095));
    } else {
        char szCwd[4096];
        if (!getcwd(szCwd, sizeof(szCwd))) {
            szCwd[0] = '\0';
        }
        path = std::string(szCwd) + "/" + (strncmp(szPath, "./", 2) == 0 ? szPath + 2 : szPath);
    }
    char *szReal = realpath(path.c_str(), nullptr);
    if (szReal) {
        return szReal;
    }
    char *szCopy = strdup(path.c_str());
    if (!szCopy) {
        QLIB_LOGERR("Out of memory");
    }
    return szCopy;
}
