// Removes a file or a folder tree. Links are removed, never followed, so a
// link inside the tree cannot lead the removal elsewhere; each folder is
// read and emptied through its own descriptor, opened without following a
// link, so a folder swapped for a link while the removal runs is not
// entered either.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qorv_backup.h"
#include "qorv_bkpconf.h"

namespace
{

// Removes szName in the folder fdParent; path names it in the messages.
int RemoveIn(int fdParent, const char *szName, const std::string &path)
{
    struct stat st;
    if (fstatat(fdParent, szName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        QLIB_LOGERR("stat %s failed.", path.c_str());
        return -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (unlinkat(fdParent, szName, 0) != 0) {
            QLIB_LOGERR("unlink %s failed.", path.c_str());
            return -1;
        }
        return 0;
    }
    int fd = openat(fdParent, szName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *pDir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!pDir) {
        if (fd >= 0) {
            close(fd);
        }
        QLIB_LOGERR("opendir %s failed.", path.c_str());
        return -1;
    }
    int ret = 0;
    struct dirent *pEnt;
    while (ret == 0 && (pEnt = readdir(pDir)) != nullptr) {
        if (strcmp(pEnt->d_name, ".") == 0 || strcmp(pEnt->d_name, "..") == 0) {
            continue;
        }
        std::string entry = path + "/" + pEnt->d_name;
        if (entry.size() > 4095) {
            QLIB_LOGERR("stat %s failed.", entry.c_str());
            ret = -1;
            break;
        }
        ret = RemoveIn(dirfd(pDir), pEnt->d_name, entry);
    }
    closedir(pDir);
    if (ret == 0 && unlinkat(fdParent, szName, AT_REMOVEDIR) != 0) {
        QLIB_LOGERR("Remove %s failed.", path.c_str());
        ret = -1;
    }
    return ret;
}

} // namespace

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
    // The folder that holds the path is the caller's, taken as given.
    std::string path(szPath);
    size_t slash = path.find_last_not_of('/');
    slash = slash == std::string::npos ? std::string::npos : path.rfind('/', slash);
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    int fdParent = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdParent < 0) {
        QLIB_LOGERR("opendir %s failed.", parent.c_str());
        return -1;
    }
    int ret = RemoveIn(fdParent, name.c_str(), path);
    close(fdParent);
    return ret;
}
