// Removes the crontab job of a command and tells the cron daemon.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_sched.h"

int QORVScheduleRemove(const char *szCommand)
{
    if (!szCommand || !*szCommand) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (QORVUpdateCrontab(szCommand, nullptr, 1) != 0) {
        syslog(LOG_ERR, "%s(%d): fail to remove schedule to /etc/crontab", __func__, __LINE__);
        return -1;
    }
    return 0;
}
