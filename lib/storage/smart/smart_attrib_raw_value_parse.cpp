// The raw value of a SMART attribute as the storage pages show it: the
// temperature attributes keep their current reading in the first raw byte
// (the others hold minimum and maximum), every other attribute is the
// whole 48-bit counter.
#include <cstdio>

#include "qlib_err.h"
#include "qorv_smart.h"

long long SmartAttribRawValueParse(char *szOut, size_t cbOut, const SMART_ATTRIBUTE *pstAttr)
{
    if (!szOut || !pstAttr) {
        QLIB_LOGERR("Invalid input !");
        return -1;
    }
    long long llValue = 0;
    if (pstAttr->id == 190 || pstAttr->id == 194) {
        llValue = pstAttr->raw[0];
    } else {
        for (int i = 5; i >= 0; --i) {
            llValue = (llValue << 8) | pstAttr->raw[i];
        }
    }
    int cbText = snprintf(szOut, cbOut, "%lld", llValue);
    if (cbText < 0 || static_cast<size_t>(cbText) >= cbOut) {
        QLIB_LOGERR("Invalid input !");
        return -1;
    }
    return llValue;
}
