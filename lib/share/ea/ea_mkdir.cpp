// EA folders are shared by every user of a share, so they are made as root
// and open to all. The mode is set through a descriptor of the folder just
// made, opened without following links: the folder around it is writable
// by anyone, who could otherwise swap in a link between mkdir and chmod.
// Each folder is made in its parent's descriptor, and a link another user
// put at an EA folder's name is removed and the folder made in its place:
// streams are written below these folders, and must never land in the
// folder a link names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "../qorv_share_names_int.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_ea.h"

namespace
{

// Restores the effective user of the process when the call ends.
class RootEuid
{
  public:
    RootEuid() : euid_(geteuid()) { ok_ = euid_ == 0 || seteuid(0) == 0; }
    RootEuid(const RootEuid &) = delete;
    RootEuid &operator=(const RootEuid &) = delete;
    ~RootEuid()
    {
        if (ok_ && geteuid() != euid_ && seteuid(euid_) != 0) {
            QLIB_LOGERR("Fail to seteuid(%u).", static_cast<unsigned>(euid_));
        }
    }
    bool Ok() const { return ok_; }

  private:
    uid_t euid_;
    bool ok_;
};

// 1 made, 0 there already, -1 failed (error record set).
int MakeOpenFolder(const char *szDir)
{
    sharenames::Place place(szDir);
    if (!place.Ok()) {
        QLIB_ERR_SET(ERR_MKDIR);
        return -1;
    }
    if (mkdirat(place.Dir(), place.Name(), 0777) != 0) {
        if (errno != EEXIST) {
            QLIB_ERR_SET(ERR_MKDIR);
            return -1;
        }
        struct stat st;
        if (fstatat(place.Dir(), place.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            return 0;
        }
        if (fstatat(place.Dir(), place.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode) ||
            unlinkat(place.Dir(), place.Name(), 0) != 0 || mkdirat(place.Dir(), place.Name(), 0777) != 0) {
            QLIB_LOGERR("%s is not a folder and cannot be made one", szDir);
            QLIB_ERR_SET(ERR_MKDIR);
            return -1;
        }
        QLIB_LOGERR("%s was a link; made a folder in its place", szDir);
    }
    FdGuard fd(place.OpenAsFolder());
    if (fd.fd < 0 || fchmod(fd.fd, 0777) != 0) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    return 1;
}

} // namespace

int QORVEAMkdir(int bWithParent, char *szDir)
{
    if (!szDir) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    RootEuid root;
    if (!root.Ok()) {
        QLIB_ERR_SET(ERR_MKDIR);
        return -1;
    }
    if (bWithParent) {
        char *pSlash = strrchr(szDir, '/');
        if (!pSlash) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
        *pSlash = '\0';
        int made = MakeOpenFolder(szDir);
        int acl = made == 1 ? EASetEADirAcl(szDir) : 0;
        *pSlash = '/';
        if (made < 0 || acl < 0) {
            return -1;
        }
    }
    int made = MakeOpenFolder(szDir);
    if (made < 0) {
        return -1;
    }
    if (made == 1 && !bWithParent) {
        EASetEADirAcl(szDir);
    }
    return 0;
}
