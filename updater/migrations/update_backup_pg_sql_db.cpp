// Dumps the appliance's databases onto the first data volume before the
// new release touches them: one SQL file per database in ".@pgsql_upgrade",
// from which the packages restore what the upgraded server cannot read.
// The dump folder is root's own and shut to others' writes, and each dump
// file root's own, even on a volume users may write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_szlist.h"
#include "qorv_fs.h"
#include "updater.h"

namespace
{

const char *const kDatabases[] = {"photo", "download", "surveillance", "roundcubemail"};

// Opens the dump file of one database in the dump folder: root's own file,
// emptied, or a new one. Anything else at its name is left as it is (and
// that database not dumped): -1 after a log line.
int OpenDumpFile(int fdDir, const std::string &file, const std::string &name)
{
    FdGuard fd(openat(fdDir, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    struct stat st;
    bool ok = fd.fd >= 0 && fstat(fd.fd, &st) == 0;
    if (ok && (!S_ISREG(st.st_mode) || st.st_uid != 0 || st.st_nlink != 1)) {
        errno = S_ISREG(st.st_mode) && st.st_uid == 0 ? EMLINK : EPERM;
        ok = false;
    }
    if (!ok || ftruncate(fd.fd, 0) != 0) {
        QLIB_LOGERR("failed to open %s, errno=%m", file.c_str());
        return -1;
    }
    int fdFile = fd.fd;
    fd.fd = -1;
    return fdFile;
}

// Dumps one database into its file below the dump folder. The file is
// opened here, not named in a shell line, so the volume's name can never
// become part of a command.
void DumpDatabase(int fdDir, const std::string &dumpDir, const char *szDatabase)
{
    const std::string name = std::string(szDatabase) + ".sql";
    const std::string file = dumpDir + "/" + name;
    FdGuard fd(OpenDumpFile(fdDir, file, name));
    if (fd.fd < 0) {
        return;
    }
    char *const argv[] = {const_cast<char *>("pg_dump"),
                          const_cast<char *>("-C"),
                          const_cast<char *>("-o"),
                          const_cast<char *>("-U"),
                          const_cast<char *>("admin"),
                          const_cast<char *>(szDatabase),
                          nullptr};
    int code = MIGRExecToFd(SZF_PGSQL_DUMP, argv, fd.fd);
    if (code != 0) {
        QLIB_LOGERR("failed to dump database %s, ret=%d", szDatabase, code);
    }
    if (fsync(fd.fd) != 0 || fd.Close() != 0) {
        QLIB_LOGERR("failed to write %s, errno=%m", file.c_str());
    }
}

// The dump folder as a folder of root's that no one else may write, open.
// The first volume may be a share (a USB disk's), where a user could have
// planted the name: a link would send the dumps elsewhere, a folder of the
// user's would hand them over. What was planted is replaced; -1 (logged)
// when that cannot be done, and nothing is dumped.
int OpenDumpFolder(const std::string &dumpDir)
{
    if (QLIBCFdDirMakeOwn(dumpDir.c_str(), 0755) != 0) {
        QLIB_LOGERR("failed to prepare %s, errno=%m", dumpDir.c_str());
        return -1;
    }
    FdGuard fd(open(dumpDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (fd.fd < 0 || fstat(fd.fd, &st) != 0 || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        QLIB_LOGERR("failed to prepare %s, errno=%m", dumpDir.c_str());
        return -1;
    }
    int fdDir = fd.fd;
    fd.fd = -1;
    return fdDir;
}

} // namespace

int UpdateBackupPgSqlDB()
{
    int ret = 0;
    if (MIGRPgsqlService("start") < 0) {
        QLIB_LOGERR("failed to start postgre database.");
        ret = -1;
    }
    MIGRSzList list(1024);
    if (list.psl) {
        FS_PATH_FILTER filter = {"/volume", FS_MODE_RW};
        if (QORVFSPathEnum(&filter, &list.psl) != 0) {
            QLIB_LOGERR("Failed to enumerate file system path, errno=%d \n", QLIBCErrGet());
        } else if (list.psl->nItem > 0) {
            const std::string dumpDir = std::string(QLIBCSzListGet(list.psl, 0)) + "/.@pgsql_upgrade";
            FdGuard fdDir(OpenDumpFolder(dumpDir));
            for (const char *szDatabase : kDatabases) {
                if (fdDir.fd >= 0) {
                    DumpDatabase(fdDir.fd, dumpDir, szDatabase);
                }
            }
            (void)UPDTExecute(SZF_MEDIA_INDEXER " -R all");
        }
    }
    if (MIGRPgsqlService("stop") < 0) {
        QLIB_LOGERR("failed to stop postgre database.");
        ret = -1;
    }
    QLIB_LOGERR("%s, err: %d", "UpdateBackupPgSqlDB", ret);
    return ret;
}
