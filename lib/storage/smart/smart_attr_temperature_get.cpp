// The temperature attribute (194) of a SMART values page.
#include "qorv_smart.h"

// Returns the first raw byte of the first entry with id 194, or -1 when the page is null or no
// entry has that id.
int SmartAttrTemperatureGet(const SMART_VALUES *pstValues)
{
    if (!pstValues) {
        return -1;
    }
    for (const SMART_ATTRIBUTE &stAttr : pstValues->attributes) {
        if (stAttr.id == 194) {
            // The text is only scratch space the parse needs; only the returned number is used.
            char szRaw[SMART_RAW_TEXT_SIZE];
            return static_cast<int>(SmartAttribRawValueParse(szRaw, sizeof(szRaw), &stAttr));
        }
    }
    return -1;
}
