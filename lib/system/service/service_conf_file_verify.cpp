// Checks a service definition file before it is installed: the file is
// there and the folder has none of its name yet.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_service.h"

int QORVServiceConfFileVerify(const char *szFile, const char *szFolder)
{
    if (!szFile || !*szFile || !szFolder || !*szFolder) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (stat(szFile, &st) != 0 || !S_ISREG(st.st_mode)) {
        QLIB_ERR_SET(ERR_NOT_EXIST);
        return -1;
    }
    const char *szBase = strrchr(szFile, '/');
    szBase = szBase ? szBase + 1 : szFile;
    std::string installed = std::string(szFolder) + "/" + szBase;
    if (lstat(installed.c_str(), &st) == 0) {
        QLIB_ERR_SET(ERR_FILE_EXISTS);
        return -1;
    }
    return 0;
}
