// Removes a file or a folder tree. Links are removed, never followed, so a
// link inside the tree cannot lead the removal elsewhere.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_backup.h"
#include "qorv_bkpconf.h"

int QORVBkpRemoveDir(const char *szPath)
{
    if (!szPath) {
        QLIB_LOGERR("Input bad parameter.");
        return -1;
    }
    struct stat st;
    if (lstat(szPath, &st) != 0) {
        return 0;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (unlink(szPath) != 0) {
            QLIB_LOGERR("unlink %s failed.", szPath);
            return -1;
        }
        return 0;
    }
    DIR *pDir = opendir(szPath);
    if (!pDir) {
        QLIB_LOGERR("opendir %s failed.", szPath);
        return -1;
    }
    int ret = 0;
    struct dirent *pEnt;
    while (ret == 0 && (pEnt = readdir(pDir)) != nullptr) {
        if (strcmp(pEnt->d_name, ".") == 0 || strcmp(pEnt->d_name, "..") == 0) {
            continue;
        }
        std::string entry = std::string(szPath) + "/" + pEnt->d_name;
        if (entry.size() > 4095) {
            QLIB_LOGERR("stat %s failed.", entry.c_str());
            ret = -1;
            break;
        }
        struct stat stEnt;
        if (lstat(entry.c_str(), &stEnt) != 0) {
            QLIB_LOGERR("stat %s failed.", entry.c_str());
            ret = -1;
        } else if (S_ISDIR(stEnt.st_mode)) {
            ret = QORVBkpRemoveDir(entry.c_str());
        } else if (unlink(entry.c_str()) != 0) {
            QLIB_LOGERR("unlink %s failed.", entry.c_str());
            ret = -1;
        }
    }
    closedir(pDir);
    if (ret == 0 && rmdir(szPath) != 0) {
        QLIB_LOGERR("Remove %s failed.", szPath);
        ret = -1;
    }
    return ret;
}
