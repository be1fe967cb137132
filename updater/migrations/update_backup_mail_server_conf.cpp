// The mail server package of this release keeps its settings elsewhere and
// in another form; the old server's files are kept in a backup folder, from
// which the package takes over what it can. Files that do not exist only
// leave a log line.
#include <string>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_proc.h"
#include "updater.h"

namespace
{

const char *const kOldConfDir = "/usr/qorv/letterwharf/etc/";
const char *const kBackupDir = "/usr/qorv/etc/packages/MailServer/OldConf/";
const char *const kFiles[] = {"aliases", "main.cf", "master.cf", "dovecot.conf"};

} // namespace

int UpdateBackupMailServerConf()
{
    if (UPDTExecute("/bin/mkdir -p /usr/qorv/etc/packages/MailServer/OldConf > /dev/null 2>&1") != 0) {
        QLIB_LOGERR("backup aliases failed.");
    }
    for (const char *szName : kFiles) {
        const std::string source = std::string(kOldConfDir) + szName;
        if (QLIBCProcExec("/bin/cp", source.c_str(), kBackupDir) != 0) {
            QLIB_LOGERR("backup %s failed.", szName);
        }
    }
    return 0;
}
