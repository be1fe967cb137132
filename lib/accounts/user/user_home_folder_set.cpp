// Home folders of a user set: a renamed user's folder follows the new
// name, a new user gets a folder of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_proc.h"
#include "qorv_user.h"

namespace
{

// The longest home folder path handled.
constexpr size_t kMaxPath = 523;

// Gives the new folder to its user. Through a descriptor of the folder
// itself: a link planted at its name is not followed to another folder.
void OwnFolder(const std::string &path, const QORVUSER *pUser)
{
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || fchown(fd, static_cast<uid_t>(pUser->uid), static_cast<gid_t>(pUser->gid)) != 0) {
        QLIB_LOGERR("chown user home folder failed.");
    }
    if (fd >= 0) {
        close(fd);
    }
}

// Moves a renamed user's folder to its new name. Users may write in the
// homes share, so nothing standing at the new name is moved into or
// followed: the name must be free, and the move is one rename() in the
// folder, which follows no link and replaces no folder that holds
// anything. Only a folder on another file system goes by the move command.
bool MoveFolder(const std::string &oldPath, const std::string &newPath)
{
    struct stat st;
    if (lstat(newPath.c_str(), &st) == 0) {
        QLIB_LOGERR("%s exists already, %s is not moved.", newPath.c_str(), oldPath.c_str());
        return false;
    }
    if (rename(oldPath.c_str(), newPath.c_str()) == 0) {
        return true;
    }
    if (errno != EXDEV) {
        return false;
    }
    char *const argv[] = {const_cast<char *>("/bin/mv"), const_cast<char *>(oldPath.c_str()),
                          const_cast<char *>(newPath.c_str()), nullptr};
    return QLIBCProcExecv("/bin/mv", argv, 1) == 0;
}

} // namespace

void UserHomeFolderSet(const char *szRoot, const char *rgChanged, const char *const *rgszOldName,
                       PQORVUSER const *rgpUser, int nItems)
{
    if (!szRoot || !rgChanged || !rgszOldName || !rgpUser) {
        return;
    }
    for (int i = 0; i < nItems; ++i) {
        const QORVUSER *pUser = rgpUser[i];
        if (!rgChanged[i] || !pUser || !pUser->szName) {
            continue;
        }
        std::string newPath = std::string(szRoot) + "/" + pUser->szName;
        if (newPath.size() > kMaxPath) {
            continue;
        }
        const char *szOld = rgszOldName[i];
        if (szOld) {
            if (strcmp(szOld, pUser->szName) == 0) {
                continue;
            }
            std::string oldPath = std::string(szRoot) + "/" + szOld;
            if (oldPath.size() > kMaxPath) {
                continue;
            }
            if (!MoveFolder(oldPath, newPath)) {
                QLIB_LOGERR("cmd failed:/bin/mv %s %s.", oldPath.c_str(), newPath.c_str());
            }
            continue;
        }
        if (mkdir(newPath.c_str(), 0755) != 0 && errno != EEXIST) {
            QLIB_LOGERR("mkdir user home folder failed. errno:%d, message:%m", errno);
            break;
        }
        OwnFolder(newPath, pUser);
    }
}
