// Drops two jobs of older releases from the system crontab: the database
// vacuum ("vacuumdb") and the removal of the web logs
// ("/bin/rm -f /var/log/*.html"). Every other line stays byte for byte.
//
// The crontab is filtered in-process and replaced through a temporary file
// beside it, keeping its owner and mode; a crontab that cannot be read is
// left whole, and a unit without a crontab gets none.
#include <cerrno>
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qorv_sched.h"

namespace
{

// True when the text holds one of the jobs; for a line, that it is one.
bool IsDroppedJob(const std::string &line)
{
    return line.find("vacuumdb") != std::string::npos || line.find("/bin/rm -f /var/log/*.html") != std::string::npos;
}

} // namespace

int UpdateCrondConf()
{
    std::string strCrontab;
    if (MIGRReadFile(QORV_CRONTAB_FILE, strCrontab) != 0) {
        if (errno != ENOENT) {
            QLIB_LOGERR("Failed to remove vacuumdb from crontab.");
        }
    } else if (IsDroppedJob(strCrontab)) {
        MIGRREWRITE rewrite;
        if (MIGRRewriteLines(
                QORV_CRONTAB_FILE, [](const std::string &line) { return IsDroppedJob(line) ? std::string() : line; },
                &rewrite) != 0) {
            QLIB_LOGERR("Failed to remove vacuumdb from crontab.");
            QLIB_LOGERR("Failed to remove \"rm -f /var/log/*.html\" from crontab.");
        }
    }
    QLIB_LOGERR("%s", "UpdateCrondConf");
    return 0;
}
