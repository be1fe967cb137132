// Writes the crontab line of a schedule and tells the cron daemon, which
// rereads the file on SIGHUP.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_sched_int.h"

int QORVScheduleSet(const QORVSCHEDULE *pSched, int bAdd)
{
    if (!pSched) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        syslog(LOG_ERR, "%s(%d): PQORVSCHEDULE is NULL", __func__, __LINE__);
        return -1;
    }
    if (!qsched::CheckRecord(pSched, __func__)) {
        return -1;
    }
    if (QORVScheduleSetNoHup(pSched, bAdd) != 0) {
        return -1;
    }
    qsched::HupCrond(__func__);
    return 0;
}
