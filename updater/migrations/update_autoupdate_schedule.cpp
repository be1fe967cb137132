// Gives the automatic system update, when it is switched on
// ("runAutoupdateKXM"), a crontab job at a random minute and hour on one of
// three pairs of weekdays three days apart, so that units do not all ask
// the update server at once.
//
// A job already in that form is kept: the time it drew stays the unit's
// time, and a later walk leaves the crontab as it found it.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_sched.h"

namespace
{

// Weekday masks of the pairs: Monday and Thursday, Tuesday and Friday,
// Wednesday and Saturday.
const int kWeekdayPairs[3] = {0x12, 0x24, 0x48};

const char *const kPhp = "/usr/bin/php";
const char *const kNoExecDir = "safe_mode_exec_dir=''";
const char *const kAutoupdateScript = "/usr/qorv/bin/autoupdate.php";

// The job read back from the line that holds the command (the reader
// gives the command's first word).
bool IsDrawnJob(const QORVSCHEDULE &sched)
{
    bool fPair = false;
    for (int mask : kWeekdayPairs) {
        fPair = fPair || sched.iWdayMask == mask;
    }
    return fPair && sched.iHourInterval == 0 && sched.iStartHour == sched.iEndHour && sched.iMinute >= 0 &&
           sched.iMinute <= 59 && strcmp(sched.szCommand, kPhp) == 0;
}

} // namespace

int UpdateAutoupdateSchedule()
{
    std::string strValue;
    int ret = MIGRGetKeyValue(QLIB_INFO_FILE, "runAutoupdateKXM", strValue);
    if (ret < 0) {
        QLIB_LOGERR("Failed to get runAutoupdateKXM in qorvinfo.conf.");
        return -1;
    }
    if (ret == 0 || strValue != "yes") {
        return 0;
    }

    std::string strCmd = std::string(kPhp) + " -n -d " + kNoExecDir + " " + kAutoupdateScript;
    QORVSCHEDULE sched;
    memset(&sched, 0, sizeof(sched));
    if (QORVScheduleGet(strCmd.c_str(), &sched) == 1 && IsDrawnJob(sched)) {
        return 0;
    }

    memset(&sched, 0, sizeof(sched));
    memcpy(sched.szCommand, strCmd.c_str(), strCmd.size() + 1);
    srand(static_cast<unsigned>(time(nullptr)));
    sched.iWdayMask = kWeekdayPairs[rand() % 3];
    sched.iStartHour = rand() % 24;
    sched.iEndHour = sched.iStartHour;
    sched.iHourInterval = 0;
    sched.iMinute = rand() % 60;
    if (QORVScheduleSet(&sched, 0) < 0) {
        QLIB_LOGERR("Failed to set auto update schedule.");
        return -1;
    }
    return 0;
}
