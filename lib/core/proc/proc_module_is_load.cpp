// Whether a kernel module is loaded: the kernel gives every loaded module a
// folder under "/sys/module".
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "qlib_err.h"
#include "qlib_proc.h"

int QLIBCProcModuleIsLoad(const char *szModule)
{
    if (!szModule || !*szModule) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string path = std::string("/sys/module/") + szModule;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return 0;
        }
        QLIB_ERR_SET(ERR_STAT);
        return -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        QLIB_ERR_SET(ERR_NOT_DIR);
        return -1;
    }
    return 1;
}
