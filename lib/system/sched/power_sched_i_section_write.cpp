// Writes one section of the power schedule: its "[name]" header and one
// packed number a line.
#include "qlib_err.h"
#include "qorv_sched_int.h"

int PowerSchedISectionWrite(FILE *fp, int bOff, int nEntries, const QORVPOWERSCHEDULE *pEntries)
{
    // Zero entries with a null array is allowed and writes only the section header.
    if (!fp || nEntries < 0 || (nEntries > 0 && !pEntries)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (fprintf(fp, "[%s]\n", qsched::PowerSectionName(bOff)) < 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    for (int i = 0; i < nEntries; ++i) {
        // Each entry starts from zero, so every field comes from the record alone. Enabled 1,
        // weekdays 0x7f, hour 7 and minute 30 pack to 0x017F071E, written as 25102110.
        uint32_t word = 0;
        PowerSchedIEntryPack(&word, QORV_POWER_FIELD_ENABLED, pEntries[i].ucEnabled);
        PowerSchedIEntryPack(&word, QORV_POWER_FIELD_WDAY, pEntries[i].ucWdayMask);
        PowerSchedIEntryPack(&word, QORV_POWER_FIELD_HOUR, pEntries[i].ucHour);
        PowerSchedIEntryPack(&word, QORV_POWER_FIELD_MINUTE, pEntries[i].ucMinute);
        // The highest bit used is 24, so the word fits a positive int and is read back by its
        // leading digits.
        if (fprintf(fp, "%d\n", static_cast<int>(word)) < 0) {
            QLIB_ERR_SET(ERR_WRITE);
            return -1;
        }
    }
    return 0;
}
