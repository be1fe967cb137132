// Dumps the appliance's databases onto the first data volume before the
// new release touches them: one SQL file per database in ".@pgsql_upgrade",
// from which the packages restore what the upgraded server cannot read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_proc.h"
#include "qlib_szlist.h"
#include "qorv_fs.h"
#include "updater.h"

namespace
{

const char *const kDatabases[] = {"photo", "download", "surveillance", "roundcubemail"};

// Dumps one database into its file below the dump folder. The file is
// opened here, not named in a shell line, so the volume's name can never
// become part of a command.
void DumpDatabase(const std::string &dumpDir, const char *szDatabase)
{
    const std::string file = dumpDir + "/" + szDatabase + ".sql";
    FdGuard fd(open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.fd < 0) {
        QLIB_LOGERR("failed to open %s, errno=%m", file.c_str());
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
            (void)QLIBCProcExec("/bin/mkdir", dumpDir.c_str());
            for (const char *szDatabase : kDatabases) {
                DumpDatabase(dumpDir, szDatabase);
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
