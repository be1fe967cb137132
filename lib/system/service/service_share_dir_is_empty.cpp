// Whether a service's folder holds nothing, before its data is moved or
// its folder given up.
#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qorv_service.h"

int QORVServiceShareDirIsEmpty(const char *szPath)
{
    if (!szPath || !*szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    DIR *pDir = opendir(szPath);
    if (!pDir) {
        QLIB_ERR_SET(errno == ENOENT || errno == ENOTDIR ? static_cast<int>(ERR_PATH_COMPONENT)
                                                         : static_cast<int>(ERR_EXTERNAL));
        return 0;
    }
    int ret = 1;
    errno = 0;
    while (struct dirent *pEntry = readdir(pDir)) {
        if (strcmp(pEntry->d_name, ".") != 0 && strcmp(pEntry->d_name, "..") != 0) {
            ret = 0;
            break;
        }
    }
    // A folder that could not be read to its end is not known to be empty.
    if (ret == 1 && errno != 0) {
        QLIB_ERR_SET(ERR_EXTERNAL);
        ret = 0;
    }
    closedir(pDir);
    return ret;
}
