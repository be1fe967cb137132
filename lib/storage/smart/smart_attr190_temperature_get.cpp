// The airflow temperature attribute (190) of a SMART values page, which
// disks without attribute 194 report instead.
#include "qorv_smart.h"

int SmartAttr190TemperatureGet(const SMART_VALUES *pstValues)
{
    if (!pstValues) {
        return -1;
    }
    for (const SMART_ATTRIBUTE &stAttr : pstValues->attributes) {
        if (stAttr.id == 190) {
            char szRaw[SMART_RAW_TEXT_SIZE];
            return static_cast<int>(SmartAttribRawValueParse(szRaw, sizeof(szRaw), &stAttr));
        }
    }
    return -1;
}
