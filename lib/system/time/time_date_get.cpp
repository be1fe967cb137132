// The local date and time as six numbers, for the date and time of the
// message templates.
#include <ctime>

#include "qlib_err.h"
#include "qorv_time.h"

int QORVTimeDateGet(QORVDATETIME *pDate)
{
    if (!pDate) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    time_t now = time(nullptr);
    struct tm local;
    if (now == static_cast<time_t>(-1) || !localtime_r(&now, &local)) {
        QLIB_ERR_SET(ERR_STEP_FAILED);
        return -1;
    }
    pDate->year = local.tm_year + 1900;
    pDate->month = local.tm_mon + 1;
    pDate->day = local.tm_mday;
    pDate->hour = local.tm_hour;
    pDate->minute = local.tm_min;
    pDate->second = local.tm_sec;
    return 0;
}
