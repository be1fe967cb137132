// Makes sure a folder in a place others can write is the caller's own and
// shut to everyone else before files are made in it: a link planted at its
// name would send them elsewhere, and a folder another user owns or may
// write would let that user plant or hold them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_fd.h"

namespace
{

// Checks the folder at the name through a descriptor (no link followed) and
// shuts it to group and others when the caller owns it: 0 when it is the
// caller's own, EPERM when it is not, else the call's errno.
int CheckOwnFolder(const char *szDir, mode_t mode)
{
    FdGuard fd(open(szDir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0) {
        return errno == ENOTDIR || errno == ELOOP ? EPERM : errno;
    }
    struct stat st;
    if (fstat(fd.fd, &st) != 0) {
        return errno;
    }
    if (st.st_uid != 0 && st.st_uid != geteuid()) {
        return EPERM;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        // Root's folder stays root's to mend: another process can only
        // refuse it.
        if (st.st_uid != geteuid()) {
            return EPERM;
        }
        if (fchmod(fd.fd, mode) != 0) {
            return errno;
        }
    }
    return 0;
}

// Makes the folder with exactly mode, whatever the umask.
int MakeFolder(const char *szDir, mode_t mode)
{
    if (mkdir(szDir, 0700) != 0) {
        return errno;
    }
    FdGuard fd(open(szDir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0 || fchmod(fd.fd, mode) != 0) {
        return errno;
    }
    return 0;
}

} // namespace

int QLIBCFdDirMakeOwn(const char *szDir, mode_t mode)
{
    if (!szDir) {
        errno = EINVAL;
        return -1;
    }
    int err = EEXIST;
    // Another process making the same folder at once, or a planter putting
    // a name back after its removal, gets a few rounds.
    for (int round = 0; round < 4 && err != 0; ++round) {
        struct stat st;
        if (lstat(szDir, &st) != 0) {
            if (errno != ENOENT) {
                return -1;
            }
            err = MakeFolder(szDir, mode);
            if (err == EEXIST) {
                continue;
            }
            break;
        }
        err = CheckOwnFolder(szDir, mode);
        if (err != EPERM) {
            break;
        }
        // Not the caller's own: a link or file goes, a folder only when it
        // is empty.
        if (S_ISDIR(st.st_mode) ? rmdir(szDir) != 0 : unlink(szDir) != 0) {
            if (errno != ENOENT) {
                return -1;
            }
        }
        err = MakeFolder(szDir, mode);
    }
    if (err != 0) {
        errno = err;
        return -1;
    }
    return 0;
}
