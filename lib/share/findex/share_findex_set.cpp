// Creates or drops a share's file index. A database counts as created only
// when sqlite3 built it from the template; anything less is removed again,
// so the daemon is never pointed at a half-made index.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_proc.h"
#include "qorv_ea.h"
#include "qorv_findex.h"
#include "qorv_findex_int.h"

namespace
{

// sqlite3 on the database with the template on its standard input; its
// exit code, or -1 when it cannot run.
int RunSqlite(const std::string &db)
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
        dup2(sql.fd, STDIN_FILENO);
        execl(QORV_FINDEX_SQLITE, QORV_FINDEX_SQLITE, db.c_str(), static_cast<char *>(nullptr));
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

int Create(const QORVSHARE &share, const std::string &db)
{
    unlink(db.c_str());
    std::string folder = db.substr(0, db.rfind('/'));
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
    int ret = RunSqlite(db);
    if (ret != 0) {
        QLIB_LOGERR("sqlite3 failed on %s (%d)", db.c_str(), ret);
        unlink(db.c_str());
        unlink((db + "-journal").c_str());
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    chmod(db.c_str(), 0777);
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
    for (const std::string &path : {db, db + "-journal", queue, queue + ".tmp"}) {
        QLIBCProcExec("/bin/rm", "-rf", path.c_str());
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
