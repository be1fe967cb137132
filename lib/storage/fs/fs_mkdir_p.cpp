// Creates a folder with every missing parent, giving the folders it
// creates the owner and mode asked for; folders that exist keep theirs.
// With blReplace a file standing where a folder belongs is replaced.
// The process umask is 0 while a mode is given, so the mode is exact.
//
// The folders are often made in a share, where its users may swap a new
// folder for a link before it is given its owner: the owner is set on the
// folder this call made, opened without following a link, never by name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_fs.h"

namespace
{

struct UmaskGuard {
    bool blSet;
    mode_t old;
    explicit UmaskGuard(bool set) : blSet(set), old(set ? umask(0) : 0) {}
    ~UmaskGuard()
    {
        if (blSet) {
            umask(old);
        }
    }
};

// Gives the folder just made at szDir its owner, through a descriptor of
// that very folder: a link or another user's folder found at the name
// instead is left alone and fails the call.
bool OwnerSet(const char *szDir, uid_t uid, gid_t gid)
{
    FdGuard fd(open(szDir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (fd.fd < 0 || fstat(fd.fd, &st) != 0) {
        return false;
    }
    if (st.st_uid != geteuid()) {
        errno = EPERM;
        return false;
    }
    return fchown(fd.fd, uid, gid) == 0;
}

} // namespace

int QORVFSMkdirP(const char *szPath, const char **ppEnd, int blReplace, uid_t uid, gid_t gid, int mode)
{
    if (!szPath) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szPath", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!*szPath) {
        QLIB_LOG_INVALID_ARG("0 != *szPath", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string szWork = szPath;
    UmaskGuard mask(mode != -1);
    mode_t mkdirMode = mode == -1 ? 0777 : static_cast<mode_t>(mode);
    bool blChown = !(uid == static_cast<uid_t>(-1) && gid == static_cast<gid_t>(-1));
    uid_t uidOwner = uid == static_cast<uid_t>(-1) ? geteuid() : uid;
    gid_t gidOwner = gid == static_cast<gid_t>(-1) ? getegid() : gid;

    size_t pos = szWork[0] == '/' ? 1 : 0;
    int rc = 0;
    while (pos < szWork.size()) {
        if (szWork[pos] == '/') {
            ++pos;
            continue;
        }
        size_t end = szWork.find('/', pos);
        if (end == std::string::npos) {
            end = szWork.size();
        }
        bool blLast = szWork.find_first_not_of('/', end) == std::string::npos;
        std::string szPrefix = szWork.substr(0, end);
        if (ppEnd) {
            *ppEnd = szPath + end;
        }
        struct stat st;
        bool blExists = stat(szPrefix.c_str(), &st) == 0;
        if (blExists && S_ISDIR(st.st_mode)) {
            pos = end;
            continue;
        }
        if (blExists) {
            if (!blReplace) {
                errno = blLast ? EEXIST : ENOTDIR;
                QLIB_ERR_SET(blLast ? ERR_NOT_FOLDER_EXISTS : ERR_PATH_COMPONENT);
                rc = -1;
                break;
            }
            if (unlink(szPrefix.c_str()) != 0 && errno == EISDIR) {
                rmdir(szPrefix.c_str());
            }
        }
        if (mkdir(szPrefix.c_str(), mkdirMode) != 0) {
            QLIB_ERR_SET(ERR_MKDIR);
            rc = -1;
            break;
        }
        if (blChown && !OwnerSet(szPrefix.c_str(), uidOwner, gidOwner)) {
            QLIB_ERR_SET(ERR_MKDIR);
            rc = -1;
            break;
        }
        pos = end;
    }
    return rc;
}
