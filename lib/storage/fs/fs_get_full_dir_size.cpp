// The bytes of the regular files below a folder. Names beginning with a
// dot are left out, as a "*" pattern leaves them out; links are followed
// to what they name, but a folder reached a second time (a link loop, or
// a link to a folder already counted) is not walked again. The walk works
// on descriptors, so the process's working directory is not touched.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <utility>

#include "qlib_err.h"
#include "qorv_fs.h"

namespace
{

using Visited = std::set<std::pair<dev_t, ino_t>>;

struct Dir {
    DIR *dir;
    ~Dir()
    {
        if (dir) {
            closedir(dir);
        }
    }
};

// fdDir is owned by the walk and closed with it.
uint64_t WalkFolder(int fdDir, Visited &visited)
{
    Dir folder{fdopendir(fdDir)};
    if (!folder.dir) {
        close(fdDir);
        return 0;
    }
    uint64_t ullSum = 0;
    while (struct dirent *ent = readdir(folder.dir)) {
        if (ent->d_name[0] == '.') {
            continue;
        }
        struct stat st;
        if (fstatat(fdDir, ent->d_name, &st, 0) != 0) {
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            ullSum += static_cast<uint64_t>(st.st_size);
        } else if (S_ISDIR(st.st_mode) && visited.insert({st.st_dev, st.st_ino}).second) {
            int fdSub = openat(fdDir, ent->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fdSub >= 0) {
                ullSum += WalkFolder(fdSub, visited);
            }
        }
    }
    return ullSum;
}

} // namespace

uint64_t QORVFSGetFullDirSize(const char *szPath)
{
    if (!szPath || !*szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    struct stat st;
    if (stat(szPath, &st) != 0 || !S_ISDIR(st.st_mode)) {
        QLIB_ERR_SET(ERR_INVALID_PATH);
        return 0;
    }
    int fdDir = open(szPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0) {
        QLIB_ERR_SET(ERR_INVALID_PATH);
        return 0;
    }
    Visited visited{{st.st_dev, st.st_ino}};
    return WalkFolder(fdDir, visited);
}
