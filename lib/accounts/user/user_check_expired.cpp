// Whether an expiry day is over: the account stays valid through the whole
// of that day in the appliance's zone ("/etc/TZ"), so it expires at the
// local midnight that ends the day. That midnight is taken from the date
// itself, with the daylight saving time in force then, not now.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_user.h"

namespace
{

// Sets "TZ" from "/etc/TZ", a zone text ending with a line feed.
void SetZoneFromFile()
{
    char szBuf[129];
    ssize_t cb = -1;
    {
        FdGuard fd(open("/etc/TZ", O_RDONLY | O_CLOEXEC));
        if (fd.fd >= 0) {
            cb = read(fd.fd, szBuf, 128);
        }
    }
    if (cb <= 0 || szBuf[cb - 1] != '\n') {
        QLIB_LOGERR("Failed to set environment variable: TZ");
        return;
    }
    szBuf[cb - 1] = '\0';
    if (setenv("TZ", szBuf, 1) != 0) {
        QLIB_LOGERR("Failed to set environment variable: TZ");
    }
}

} // namespace

int QORVUserCheckExpired(int iExpireDay)
{
    if (iExpireDay < 0) {
        return 0;
    }
    SetZoneFromFile();
    tzset();
    // The day number is a date: its year, month and day as UTC has them.
    time_t timeDay = static_cast<time_t>(iExpireDay) * 86400;
    struct tm tmDay;
    if (!gmtime_r(&timeDay, &tmDay)) {
        return 0;
    }
    struct tm tmEnd = {};
    tmEnd.tm_year = tmDay.tm_year;
    tmEnd.tm_mon = tmDay.tm_mon;
    tmEnd.tm_mday = tmDay.tm_mday + 1;
    tmEnd.tm_isdst = -1;
    time_t timeEnd = mktime(&tmEnd);
    if (timeEnd == static_cast<time_t>(-1)) {
        return 0;
    }
    return time(nullptr) >= timeEnd ? 1 : 0;
}
