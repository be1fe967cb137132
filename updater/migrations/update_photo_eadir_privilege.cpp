// Opens the extended-attribute folders of the photo share to every user:
// the media services of this release write thumbnails there under their
// own accounts. Each "@eaDir" below the share and everything in it
// becomes 0777 (folders) or 0666 (files). The walk follows no link, so a
// link planted in a share folder cannot make the updater change a file
// outside the share; and a file with more than one link is left as it is,
// since a user who may write the share can hard-link any file of the same
// volume into it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_fd.h"

namespace
{

const char *const kPhotoShare = "/var/services/photo/";
const char *const kEaDir = "@eaDir";

// Opens the folder `name` of dirfd without following a link. -1 when it is
// no folder (or a link).
int OpenFolderAt(int dirfd, const char *name)
{
    return openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Gives a regular file of dirfd the mode, through a descriptor of the file
// itself. Entries of other kinds (links, devices, pipes) and files with
// other names elsewhere are left alone.
bool ChmodFileAt(int dirfd, const char *name, const std::string &path)
{
    FdGuard fd(openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.fd < 0) {
        return errno == ELOOP;
    }
    struct stat st = {};
    if (fstat(fd.fd, &st) != 0) {
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        return true;
    }
    if (st.st_nlink != 1) {
        QLIB_LOGERR("skip [%s]: a file with %u links", path.c_str(), static_cast<unsigned>(st.st_nlink));
        return true;
    }
    return fchmod(fd.fd, 0666) == 0;
}

// Walks the folder open at fd. Inside an extended-attribute folder every
// folder and file gets its mode; elsewhere only the "@eaDir" folders are
// looked for. False when some entry could not be read or changed.
bool Walk(int fd, const std::string &path, bool inEaDir, int depth)
{
    if (depth > 256) {
        return false;
    }
    int fdDir = dup(fd);
    if (fdDir < 0) {
        return false;
    }
    DIR *pDir = fdopendir(fdDir);
    if (!pDir) {
        close(fdDir);
        return false;
    }
    bool ok = true;
    errno = 0;
    for (struct dirent *pEnt = readdir(pDir); pEnt; errno = 0, pEnt = readdir(pDir)) {
        const char *name = pEnt->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
            continue;
        }
        struct stat st = {};
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            FdGuard sub(OpenFolderAt(fd, name));
            if (sub.fd < 0) {
                ok = false;
                continue;
            }
            bool subEaDir = inEaDir || strcmp(name, kEaDir) == 0;
            if (subEaDir && fchmod(sub.fd, 0777) != 0) {
                ok = false;
            }
            ok = Walk(sub.fd, path + name + "/", subEaDir, depth + 1) && ok;
        } else if (inEaDir && S_ISREG(st.st_mode)) {
            ok = ChmodFileAt(fd, name, path + name) && ok;
        }
    }
    if (errno != 0) {
        ok = false;
    }
    closedir(pDir);
    return ok;
}

} // namespace

int UpdatePhotoEadirPrivilege()
{
    // The share is reached through its service link; only that one link
    // is followed.
    FdGuard share(open(kPhotoShare, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (share.fd < 0) {
        if (errno == ENOENT) {
            // No photo share: nothing to open up.
            QLIB_LOGERR("%s", "UpdatePhotoEadirPrivilege");
            return 0;
        }
        return -1;
    }
    if (!Walk(share.fd, kPhotoShare, false, 0)) {
        return -1;
    }
    QLIB_LOGERR("%s", "UpdatePhotoEadirPrivilege");
    return 0;
}
