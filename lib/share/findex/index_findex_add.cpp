// Appends one change request to the file-index queue of a share. The queue
// is a line file the daemon reads, so a path holding a line feed is never
// queued: it would forge requests of its own. The file is shared with the
// daemon: each line goes in with one write under an exclusive flock. It lies
// in the share's per-entry folder, which every user may write: the folder
// is taken without following a link, and the queue only as a regular file
// with one link (whoever made it), never through a planted name.
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "../qorv_share_names_int.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_guard.h"
#include "qorv_findex.h"
#include "qorv_findex_int.h"

namespace
{

struct FreeDeleter {
    void operator()(char *p) const { free(p); }
};
using HeapText = std::unique_ptr<char, FreeDeleter>;

// A resolved path the index may take, or null with the error record set.
HeapText Checked(const char *szPath)
{
    HeapText real(IndexFindexRealPath(szPath));
    if (!real || !IndexFindexIsIndexablePath(real.get())) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    if (!IndexFindexShareEnabled(real.get())) {
        QLIB_ERR_SET(ERR_FINDEX_OFF);
        return nullptr;
    }
    return real;
}

// Opens a file of the per-entry folder; -1 with errno.
int OpenShareFile(const std::string &path, int flags, mode_t mode)
{
    size_t slash = path.rfind('/');
    FdGuard dir(sharenames::OpenFolder(path.substr(0, slash).c_str()));
    if (dir.fd < 0) {
        return -1;
    }
    return QLIBCFdOpenOneLinkAt(dir.fd, path.c_str() + slash + 1, flags, mode);
}

bool HasPendingReindex(const std::string &path)
{
    int fd = OpenShareFile(path, O_RDONLY, 0);
    FilePtr fp(fd >= 0 ? fdopen(fd, "re") : nullptr);
    if (!fp) {
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    bool found = false;
    char szLine[8192];
    while (!found && fgets(szLine, sizeof(szLine), fp.get())) {
        size_t n = strcspn(szLine, "\r\n");
        found = n >= 2 && strncasecmp(szLine + n - 2, "R:", 2) == 0;
    }
    return found;
}

// The queue file opened for appending; tries for about 16 seconds while it
// cannot be created or may not be opened yet. Whatever else stands at its
// name (a link, a hard link, a FIFO) is removed and the queue made anew.
int OpenQueue(const std::string &path)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (attempt) {
            sleep(1);
        }
        int fd = OpenShareFile(path, O_RDWR | O_APPEND | O_SYNC | O_CREAT, 0777);
        if (fd >= 0) {
            return fd;
        }
        int err = errno;
        if (err == ELOOP || err == ENOTDIR || err == EPERM || err == EMLINK) {
            return -1; // the per-entry folder is not a folder
        }
        if (err != EACCES) {
            QLIB_LOGERR("Failed to open %s (%s).", path.c_str(), strerror(err));
        }
    }
    return -1;
}

} // namespace

void QORVIndexFindexAdd(const char *szPath, const char *szOther, int mode)
{
    if (!IndexSupportLoad()) {
        QLIB_ERR_SET(ERR_FINDEX_NOT_SUPPORTED);
        return;
    }
    if (!szPath || (mode == QORV_FINDEX_RENAME && !szOther)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return;
    }
    if (strchr(szPath, '\n') || (mode == QORV_FINDEX_RENAME && strchr(szOther, '\n'))) {
        QLIB_LOGERR("Request dropped: a path with a line feed (mode %d)", mode);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return;
    }
    HeapText path = Checked(szPath);
    if (!path) {
        return;
    }
    bool inRecycle = IndexFindexIsInRecycle(path.get());
    HeapText other;
    if (mode == QORV_FINDEX_RENAME) {
        other = Checked(szOther);
        if (!other) {
            return;
        }
        bool otherInRecycle = IndexFindexIsInRecycle(other.get());
        if (inRecycle && otherInRecycle) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return;
        }
        if (inRecycle) {
            mode = QORV_FINDEX_REMOVE;
            path = std::move(other);
        } else if (otherInRecycle) {
            mode = QORV_FINDEX_RESTORE;
            other.reset();
        }
    } else if (inRecycle) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return;
    }
    findex::ShareOf share(path.get());
    if (!share.p) {
        return;
    }
    std::string queue = findex::ShareFile(share.p->szPath, QORV_FINDEX_QUEUE);
    if (queue.empty()) {
        return;
    }
    std::string rel = findex::RelativeToShare(path.get(), share.p->szPath);
    std::string line;
    switch (mode) {
    case QORV_FINDEX_ADD:
        line = "a:" + rel + "\n";
        break;
    case QORV_FINDEX_DEL:
        line = "d:" + rel + "\n";
        break;
    case QORV_FINDEX_RESTORE:
        line = "A:" + rel + "\n";
        break;
    case QORV_FINDEX_RENAME:
        line = "N:" + rel + ":" + findex::RelativeToShare(other.get(), share.p->szPath) + "\n";
        break;
    case QORV_FINDEX_UPDATE:
        line = "U:" + rel + "\n";
        break;
    case QORV_FINDEX_REMOVE:
        line = "D:" + rel + "\n";
        break;
    case QORV_FINDEX_REINDEX:
        if (HasPendingReindex(queue) || HasPendingReindex(queue + ".tmp")) {
            return;
        }
        line = "R:\n";
        break;
    default:
        return;
    }
    if (line.size() > 8191) {
        QLIB_LOGERR("Request dropped: the line of %s is too long", path.get());
        return;
    }
    FdGuard fd(OpenQueue(queue));
    if (fd.fd < 0) {
        QLIB_LOGERR("Request dropped: cannot open %s (%s)", queue.c_str(), strerror(errno));
        return;
    }
    if (flock(fd.fd, LOCK_EX) != 0) {
        QLIB_LOGERR("Failed to lock file. (%s)", strerror(errno));
        return;
    }
    if (write(fd.fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        QLIB_LOGERR("Failed to write data. (%s)", strerror(errno));
    }
    if (flock(fd.fd, LOCK_UN) != 0) {
        QLIB_LOGERR("Failed to unlock file. (%s)", strerror(errno));
    }
}
