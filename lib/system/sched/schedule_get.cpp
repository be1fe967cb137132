// Reads the schedule of a command back from its crontab line; migrations use
// it to carry old jobs over into new settings.
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_sched_int.h"

int QORVScheduleGet(const char *szCommand, PQORVSCHEDULE pSched)
{
    // An empty command would find the first job of the file, whatever it runs.
    if (!szCommand || !*szCommand || !pSched) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szLine[qsched::kLineSize];
    int ret = QLIBCFileGetLine(QORV_CRONTAB_FILE, szCommand, szLine, sizeof(szLine), 0);
    if (ret < 0) {
        syslog(LOG_ERR, "%s(%d): fail to get schedule line from /etc/crontab", __func__, __LINE__);
        return -1;
    }
    if (ret == 0) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return 0;
    }
    qsched::LineNotes notes;
    int parsed = qsched::ParseLine(szLine, pSched, &notes);
    qsched::LogLineNotes(notes, __func__);
    return parsed;
}
