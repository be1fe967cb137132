// Creates or drops a share's file index. A database counts as created only
// when sqlite3 built it from the template; anything less is removed again,
// so the daemon is never pointed at a half-made index. The index files lie
// in the share's per-entry folder, which every user may write: sqlite3 (which
// opens by name and follows links) builds the database in a folder of root's
// made inside it, and the finished file is given its mode there and renamed
// into place, so nothing another user puts at a name is written or chmod()ed.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "../qorv_share_names_int.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_proc.h"
#include "qorv_ea.h"
#include "qorv_findex.h"
#include "qorv_findex_int.h"

namespace
{

// sqlite3 on the database szName in the folder fdDir, with the template on
// its standard input; its exit code, or -1 when it cannot run.
int RunSqlite(int fdDir, const char *szName)
{
    FdGuard sql(open(QORV_FINDEX_SQL_TEMPLATE, O_RDONLY | O_CLOEXEC));
    if (sql.fd < 0) {
        QLIB_LOGERR("Failed to open %s (%s).", QORV_FINDEX_SQL_TEMPLATE, strerror(errno));
        return -1;
    }
    pid_t pid = QLIBCProcFork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        if (fchdir(fdDir) != 0 || dup2(sql.fd, STDIN_FILENO) < 0) {
            _exit(127);
        }
        execl(QORV_FINDEX_SQLITE, QORV_FINDEX_SQLITE, szName, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A folder of root's, private, made inside the per-entry folder for the
// build: its descriptor and name, or -1. Made exclusively under a random
// name and checked through its descriptor, so it is the one made here.
int BuildFolderMake(int fdFolder, std::string &name)
{
    std::string tmpl = "/proc/self/fd/" + std::to_string(fdFolder) + "/.QORV@fileindex.XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        return -1;
    }
    name = tmpl.substr(tmpl.rfind('/') + 1);
    int fd = openat(fdFolder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0)) {
        close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// Builds the database in the build folder, gives it its mode and renames it
// to szName in the per-entry folder. 0 or -1 (logged).
int Build(int fdFolder, const std::string &db, const char *szName)
{
    std::string buildName;
    FdGuard build(BuildFolderMake(fdFolder, buildName));
    if (build.fd < 0) {
        QLIB_LOGERR("Failed to make a build folder beside %s (%s).", db.c_str(), strerror(errno));
        QLIB_ERR_SET(ERR_MKDIR);
        return -1;
    }
    int ret = RunSqlite(build.fd, szName);
    if (ret != 0) {
        QLIB_LOGERR("sqlite3 failed on %s (%d)", db.c_str(), ret);
        QLIB_ERR_SET(ERR_EXEC);
    } else {
        FdGuard built(openat(build.fd, szName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        bool ok = built.fd >= 0 && fstat(built.fd, &st) == 0 && S_ISREG(st.st_mode) && fchmod(built.fd, 0777) == 0;
        // Whatever stands at the name (a link, a file) is replaced, not
        // followed; an empty folder put there goes first.
        if (ok && renameat(build.fd, szName, fdFolder, szName) != 0) {
            ok = (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST) && QLIBCFdRemoveAt(fdFolder, szName) == 0 &&
                 renameat(build.fd, szName, fdFolder, szName) == 0;
        }
        if (!ok) {
            QLIB_LOGERR("Failed to put the database in place at %s (%s).", db.c_str(), strerror(errno));
            QLIB_ERR_SET(ERR_RENAME);
            ret = -1;
        }
    }
    unlinkat(build.fd, szName, 0);
    unlinkat(build.fd, (std::string(szName) + "-journal").c_str(), 0);
    unlinkat(fdFolder, buildName.c_str(), AT_REMOVEDIR);
    return ret == 0 ? 0 : -1;
}

int Create(const QORVSHARE &share, const std::string &db)
{
    std::string folder = db.substr(0, db.rfind('/'));
    std::string name = db.substr(db.rfind('/') + 1);
    struct stat st;
    bool there = lstat(folder.c_str(), &st) == 0;
    if (!there || !S_ISDIR(st.st_mode)) {
        if (there) {
            QLIBCProcExec("/bin/rm", "-rf", folder.c_str());
        }
        std::vector<char> szDir(folder.begin(), folder.end());
        szDir.push_back('\0');
        if (QORVEAMkdir(1, szDir.data()) != 0) {
            return -1;
        }
    }
    FdGuard dir(sharenames::OpenFolder(folder.c_str()));
    if (dir.fd < 0) {
        QLIB_LOGERR("%s is not a folder (%s).", folder.c_str(), strerror(errno));
        QLIB_ERR_SET(ERR_MKDIR);
        return -1;
    }
    QLIBCFdRemoveAt(dir.fd, name.c_str());
    if (Build(dir.fd, db, name.c_str()) != 0) {
        return -1;
    }
    QORVIndexFindexAdd(share.szPath, nullptr, QORV_FINDEX_REINDEX);
    QORVIndexFindexNotify(share.szName, QORV_FINDEX_OP_CREATED);
    return 0;
}

int Drop(const QORVSHARE &share)
{
    QORVIndexFindexNotify(share.szName, QORV_FINDEX_OP_DROP);
    std::string db = findex::ShareFile(share.szPath, QORV_FINDEX_DB);
    std::string queue = findex::ShareFile(share.szPath, QORV_FINDEX_QUEUE);
    if (db.empty() || queue.empty()) {
        return -1;
    }
    // The names are removed in the per-entry folder itself: a link put in
    // that folder's place must not lead the removal elsewhere.
    FdGuard dir(sharenames::OpenFolder(db.substr(0, db.rfind('/')).c_str()));
    if (dir.fd < 0) {
        return 0; // no folder, no index
    }
    for (const std::string &path : {db, db + "-journal", queue, queue + ".tmp"}) {
        QLIBCFdRemoveAt(dir.fd, path.c_str() + path.rfind('/') + 1);
    }
    return 0;
}

} // namespace

int QORVShareFindexSet(int mode, const char *szName)
{
    if (!szName) {
        QLIB_LOGERR("Invaild Argument (%s)=[%d]", "((void *)0) != szName", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!IndexSupportLoad()) {
        QLIB_ERR_SET(ERR_FINDEX_NOT_SUPPORTED);
        return -1;
    }
    PQORVSHARE pShare = nullptr;
    if (QORVShareGet(szName, &pShare) != 0) {
        return -1;
    }
    int ret = -1;
    if (strncmp(pShare->szPath, "/volumeUSB", 10) != 0 && strncmp(pShare->szPath, "/volumeSATA", 11) != 0) {
        if (mode == 1) {
            std::string db = findex::ShareFile(pShare->szPath, QORV_FINDEX_DB);
            ret = db.empty() ? -1 : Create(*pShare, db);
        } else {
            ret = Drop(*pShare);
        }
    }
    QORVShareFree(pShare);
    return ret;
}
