// Opening names in shares: nothing planted at a name (a link, a hard link
// to another file, a FIFO) is ever followed, written, read or stalled on.
// The check is made on the descriptor, after the open, so the name cannot
// be swapped between a look and the open.
#include "qorv_share_names_int.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace sharenames
{

int OpenFolder(const char *szPath)
{
    if (!szPath) {
        errno = EINVAL;
        return -1;
    }
    return open(szPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int ChmodFolder(const char *szPath, mode_t mode)
{
    FdGuard fd(OpenFolder(szPath));
    return fd.fd >= 0 && fchmod(fd.fd, mode) == 0 ? 0 : -1;
}

int RemoveTreeAt(int fdDir, const char *szName)
{
    struct stat st;
    if (fstatat(fdDir, szName, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? 0 : -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        return unlinkat(fdDir, szName, 0) == 0 || errno == ENOENT ? 0 : -1;
    }
    int fd = openat(fdDir, szName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *pDir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!pDir) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    int ret = 0;
    std::vector<std::string> names;
    while (struct dirent *pEnt = readdir(pDir)) {
        if (strcmp(pEnt->d_name, ".") != 0 && strcmp(pEnt->d_name, "..") != 0) {
            names.emplace_back(pEnt->d_name);
        }
    }
    for (const std::string &name : names) {
        if (RemoveTreeAt(dirfd(pDir), name.c_str()) != 0) {
            ret = -1;
        }
    }
    closedir(pDir);
    if (ret == 0 && unlinkat(fdDir, szName, AT_REMOVEDIR) != 0 && errno != ENOENT) {
        ret = -1;
    }
    return ret;
}

namespace
{

// The parts of a folder path, the first keeping a leading '/'.
std::vector<std::string> Parts(const std::string &folder)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= folder.size()) {
        size_t slash = folder.find('/', pos);
        if (slash == std::string::npos) {
            slash = folder.size();
        }
        if (slash > pos) {
            parts.push_back(folder.substr(pos, slash - pos));
        }
        pos = slash + 1;
    }
    return parts;
}

} // namespace

Place::Place(const char *szPath)
{
    std::string path = szPath ? szPath : "";
    if (path.empty()) {
        errno = EINVAL;
        return;
    }
    size_t slash = path.rfind('/');
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::vector<std::string> parts = Parts(folder);
    size_t firstGuarded = parts.size();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == "@eaDir") {
            firstGuarded = i;
            break;
        }
    }
    // The entry's own folder as given, then each guarded part one by one.
    std::string base = folder[0] == '/' ? "/" : ".";
    for (size_t i = 0; i < firstGuarded; ++i) {
        base += (base.back() == '/' ? "" : "/") + parts[i];
    }
    int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = firstGuarded; fd >= 0 && i < parts.size(); ++i) {
        int fdNext = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int err = errno;
        close(fd);
        fd = fdNext;
        errno = err;
    }
    dir_.fd = fd;
}

int Place::OpenAsFolder() const
{
    if (!Ok()) {
        errno = EBADF;
        return -1;
    }
    return openat(dir_.fd, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace sharenames
