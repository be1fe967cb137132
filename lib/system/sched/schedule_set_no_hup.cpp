// Writes the crontab line of a schedule without telling the cron daemon, for
// callers that change several jobs and signal once.
#include <syslog.h>

#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_sched_int.h"

int QORVScheduleSetNoHup(const QORVSCHEDULE *pSched, int bAdd)
{
    if (!pSched) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        syslog(LOG_ERR, "%s(%d): PQORVSCHEDULE is NULL", __func__, __LINE__);
        return -1;
    }
    if (!qsched::CheckRecord(pSched, __func__)) {
        return -1;
    }
    std::string line;
    qsched::FormatLine(pSched, &line);
    if (bAdd) {
        if (QLIBCFileAddLine(QORV_CRONTAB_FILE, nullptr, line.c_str(), QLIB_LINE_AFTER) < 0) {
            syslog(LOG_ERR, "%s (%d) Failed to add line in crontab (0x%x)", __func__, __LINE__, QLIBCErrGet());
            return -1;
        }
        return 0;
    }
    if (QORVUpdateCrontab(pSched->szCommand, line.c_str(), 0) != 0) {
        syslog(LOG_ERR, "%s(%d): fail to set the schedule to /etc/crontab", __func__, __LINE__);
        return -1;
    }
    return 0;
}
