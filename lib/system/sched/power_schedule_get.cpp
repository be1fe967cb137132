// Reads the entries of one section of the power schedule.
#include <cstdio>

#include "qlib_err.h"
#include "qorv_sched_int.h"

int QORVPowerScheduleGet(int bOff, int nMax, PQORVPOWERSCHEDULE pEntries)
{
    // With nMax 0 the array is never touched, so it may be null.
    if (nMax < 0 || (nMax > 0 && !pEntries)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FILE *fp = fopen(QORV_POWER_SCHED_FILE, "re");
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    int n = qsched::PowerSectionRead(fp, bOff, nMax, pEntries);
    (void)fclose(fp);
    // -1 means the section header was not found; any other negative value is a stream error.
    if (n == -1) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    if (n < 0) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    return n;
}
