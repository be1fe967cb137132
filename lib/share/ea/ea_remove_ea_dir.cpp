// An EA folder goes once its last stream is gone; a left-over cover image
// does not keep it alive. The folder is taken without following a link at
// its name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "../qorv_share_names_int.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_ea.h"

int EARemoveEADir(const char *szPath)
{
    if (!szPath) {
        return -1;
    }
    std::string folder(szPath, strnlen(szPath, 4096));
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos) {
        return -1;
    }
    folder.resize(slash);
    sharenames::Place place(folder);
    int fd = place.Ok() ? place.OpenAsFolder() : -1;
    DirPtr dir(fd >= 0 ? fdopendir(fd) : nullptr);
    if (!dir) {
        if (fd >= 0) {
            close(fd);
        }
        if (errno != ENOENT) {
            syslog(LOG_ERR, "%s:%d(%s) failed to opendir %s, reason=%s.", __FILE_NAME__, __LINE__, "EARemoveEADir",
                   folder.c_str(), strerror(errno));
        }
        return -1;
    }
    struct dirent *pEnt;
    while ((pEnt = readdir(dir.get())) != nullptr) {
        if (strcmp(pEnt->d_name, ".") == 0 || strcmp(pEnt->d_name, "..") == 0) {
            continue;
        }
        struct stat st;
        if (strcmp(pEnt->d_name, ".cover") != 0 ||
            fstatat(dirfd(dir.get()), pEnt->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            return -1;
        }
    }
    unlinkat(dirfd(dir.get()), ".cover", 0);
    dir.reset();
    return unlinkat(place.Dir(), place.Name(), AT_REMOVEDIR) == 0 ? 0 : -1;
}
