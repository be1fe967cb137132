// Replaces, adds or removes the crontab line of a command. The first line
// holding the command's text is the command's line, whatever its length;
// the file is rewritten through a temporary file, so cron never reads half
// of it.
#include <sys/stat.h>
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_sched_int.h"

int QORVUpdateCrontab(const char *szCommand, const char *szLine, int bHup)
{
    // An empty command would take the first job of the file for its own; a
    // line with a line feed in it would add a job of its own as root.
    if (!szCommand || !*szCommand || (szLine && !qsched::LineOk(szLine))) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!szLine) {
        if (QLIBCFileSetLine(QORV_CRONTAB_FILE, szCommand, nullptr, 0) < 0) {
            syslog(LOG_ERR, "%s (%d) Failed to remove line in crontab (0x%x)", __func__, __LINE__, QLIBCErrGet());
            return -1;
        }
    } else {
        int ret = QLIBCFileSetLine(QORV_CRONTAB_FILE, szCommand, szLine, 0);
        if (ret < 0) {
            syslog(LOG_ERR, "%s (%d) Failed to set line in crontab (0x%x)", __func__, __LINE__, QLIBCErrGet());
            return -1;
        }
        if (ret == 0 && QLIBCFileAddLine(QORV_CRONTAB_FILE, nullptr, szLine, QLIB_LINE_AFTER) < 0) {
            syslog(LOG_ERR, "%s (%d) Failed to add line in crontab (0x%x)", __func__, __LINE__, QLIBCErrGet());
            return -1;
        }
    }
    if (chmod(QORV_CRONTAB_FILE, 0644) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        syslog(LOG_ERR, "%s (%d) Failed to chmod /etc/crontab (%m)", __func__, __LINE__);
        return -1;
    }
    if (bHup == 1) {
        qsched::HupCrond(__func__);
    }
    return 0;
}
