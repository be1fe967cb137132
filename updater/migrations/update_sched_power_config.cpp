// Turns the power-on settings of older releases ("auto_poweron_enable<N>"
// and "auto_poweron_date<N>", entries 1 and 2) and the crontab job that
// powered the unit off into the power schedule "/etc/power_sched.conf".
// The old keys and the job stay as they are. A model without automatic
// power-on has nothing to convert.
#include <cstdlib>
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_sched.h"

namespace
{

// Reads "%d:%d,%d,%d,%d,%d,%d,%d,%d" as scanf would, the nine numbers into
// rgNum; a number beyond the range of a long reads as LONG_MAX or LONG_MIN,
// which hour and minute refuse. false when the text does not yield all nine.
bool ParseDate(const std::string &text, long rgNum[9])
{
    const char *p = text.c_str();
    for (int i = 0; i < 9; ++i) {
        if (i > 0) {
            if (*p != (i == 1 ? ':' : ',')) {
                return false;
            }
            ++p;
        }
        char *pEnd = nullptr;
        rgNum[i] = strtol(p, &pEnd, 10);
        if (pEnd == p) {
            return false;
        }
        p = pEnd;
    }
    return true;
}

// One old power-on entry: 1 when it was read into *pEntry, 0 when it is
// missing or malformed.
int ReadOldEntry(int nEntry, QORVPOWERSCHEDULE *pEntry)
{
    std::string strEnable;
    std::string strDate;
    if (MIGRGetKeyValue(QLIB_INFO_FILE, ("auto_poweron_enable" + std::to_string(nEntry)).c_str(), strEnable) <= 0 ||
        MIGRGetKeyValue(QLIB_INFO_FILE, ("auto_poweron_date" + std::to_string(nEntry)).c_str(), strDate) <= 0) {
        return 0;
    }
    long rgNum[9] = {};
    if (!ParseDate(strDate, rgNum)) {
        return 0;
    }
    long hour = rgNum[0];
    long minute = rgNum[1];
    pEntry->ucEnabled = strEnable == "yes" ? 1 : 0;
    pEntry->ucHour = static_cast<uint8_t>(hour < 0 || hour > 23 ? 0 : hour);
    pEntry->ucMinute = static_cast<uint8_t>(minute < 0 || minute > 59 ? 0 : minute);
    pEntry->ucWdayMask = 0;
    for (int day = 0; day < 7; ++day) {
        if (rgNum[2 + day] != 0) {
            pEntry->ucWdayMask = static_cast<uint8_t>(pEntry->ucWdayMask | (1 << day));
        }
    }
    return 1;
}

} // namespace

int UpdateSchedPowerConfig()
{
    if (!QORVAutoPowerOnIsSupported()) {
        return 0;
    }
    QORVPOWERSCHEDULE rgOn[2] = {};
    int nOn = 0;
    for (int nEntry = 1; nEntry <= 2; ++nEntry) {
        nOn += ReadOldEntry(nEntry, &rgOn[nOn]);
    }
    if (nOn > 0) {
        QORVPowerScheduleSet(0, nOn, rgOn);
    }

    QORVSCHEDULE sched = {};
    if (QORVScheduleGet("/sbin/poweroff", &sched) == 1) {
        QORVPOWERSCHEDULE off = {};
        off.ucEnabled = 1;
        off.ucWdayMask = static_cast<uint8_t>(sched.iWdayMask & 0x7F);
        off.ucHour = static_cast<uint8_t>(sched.iStartHour);
        off.ucMinute = static_cast<uint8_t>(sched.iMinute);
        QORVPowerScheduleSet(1, 1, &off);
    }
    QLIB_LOGERR("%s, err=%d", "UpdateSchedPowerConfig", 0);
    return 0;
}
