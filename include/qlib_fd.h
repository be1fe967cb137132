// A descriptor that closes itself, so an early return cannot leak it. Every
// family uses it for the descriptors it opens.
#pragma once

#include <unistd.h>

struct FdGuard {
    int fd = -1;
    FdGuard() = default;
    explicit FdGuard(int fdOpen) : fd(fdOpen) {}
    FdGuard(const FdGuard &) = delete;
    FdGuard &operator=(const FdGuard &) = delete;
    ~FdGuard()
    {
        if (fd >= 0) {
            close(fd);
        }
    }
    // Closes now and reports the close's result (a failed close may lose data).
    int Close()
    {
        int ret = fd >= 0 ? close(fd) : 0;
        fd = -1;
        return ret;
    }
};

#include <sys/types.h>

// Names in folders that others can write ("/tmp", "/var/tmp", a share or a
// folder inside one). A local user may have planted a link, a hard link to
// another file, or a file or folder of its own at such a name before root
// comes to open it, so root never opens one by a plain open(): these give it
// a file or folder that is its own, or nothing.

// Opens szPath without following a link and keeps what it opened only when
// it is a regular file with one link owned by root or by this process's
// user (for root the same). With
// O_CREAT in flags anything else at the name (a link, a hard link, a file
// of another user, an empty folder) is removed and the file created anew
// exclusively with mode (less the umask); without it such a name is
// refused and left alone. O_TRUNC empties only a file that was kept, never
// one refused. The descriptor (close-on-exec), or -1 with errno: ENOENT
// (nothing there, no O_CREAT), ELOOP (a link), EPERM (another owner, or not
// a regular file), EMLINK (more than one link), or the open's own.
int QLIBCFdOpenOwn(const char *szPath, int flags, mode_t mode);

// The same for a name in a share, whose files belong to their users: a
// regular file with one link is kept whoever owns it. szName is taken in
// the folder open at fdDir (AT_FDCWD: a path), so a folder checked once
// cannot be swapped for a link before each name in it is opened.
int QLIBCFdOpenOneLinkAt(int fdDir, const char *szName, int flags, mode_t mode);

// Removes the name szName in the folder fdDir (AT_FDCWD: a path), whatever
// stands there: a file or link by unlink, a folder only when it is empty.
// Nothing is followed. 0 (also when nothing was there), or -1 with errno.
int QLIBCFdRemoveAt(int fdDir, const char *szName);

// Makes sure szDir is a folder owned by root or this process's user that
// no one else may write: made with mode when missing; a link, a file or an
// empty folder of another user in its place is removed and the folder made
// again; a folder of this user's that group or others may write gets mode.
// 0, or -1 with errno (ENOTEMPTY for another user's folder that holds
// something, or the call's own).
int QLIBCFdDirMakeOwn(const char *szDir, mode_t mode);

// Gives the regular file at szPath the private mode (0600, or the mode its
// readers need) before a secret is written into it, whatever mode an older
// file had; opened without following a link. 0 (also when there is no file
// yet), or -1 with errno.
int QLIBCFdMakePrivate(const char *szPath, mode_t mode);
