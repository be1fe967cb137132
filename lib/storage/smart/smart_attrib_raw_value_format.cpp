// The raw value of a SMART attribute read in the byte order of a display
// format. Each letter of the order names one byte of the entry, most
// significant first: '0' to '5' the raw bytes, 'r' the reserved byte, 'v'
// the current and 'w' the worst value. Known counters are then cut to the
// width the disks fill: 16 bits for spin-up time, reallocated sectors and
// reallocation events, 32 bits for power-on hours.
#include <cstdio>
#include <cstring>

#include "qlib_err.h"
#include "qorv_smart.h"

namespace
{

const char *ByteOrder(const char *szFormat)
{
    if (strcmp(szFormat, "msec24hour32") == 0) {
        return "543210wv";
    }
    if (strcmp(szFormat, "raw64") == 0 || strcmp(szFormat, "hex64") == 0) {
        return "r543210";
    }
    return "543210";
}

uint8_t EntryByte(const SMART_ATTRIBUTE &stAttr, char letter)
{
    switch (letter) {
    case 'r':
        return stAttr.reserved;
    case 'v':
        return stAttr.current;
    case 'w':
        return stAttr.worst;
    default:
        return stAttr.raw[letter - '0'];
    }
}

} // namespace

long long SmartAttribRawValueFormat(char *szOut, size_t cbOut, const SMART_ATTRIBUTE *pstAttr, const char *szFormat)
{
    if (szOut && cbOut > 0) {
        szOut[0] = '\0';
    }
    if (!szFormat) {
        return 0;
    }
    if (!szOut || !pstAttr) {
        QLIB_LOGERR("Invalid input !");
        return 0;
    }
    uint64_t ullRaw = 0;
    for (const char *p = ByteOrder(szFormat); *p; ++p) {
        ullRaw = (ullRaw << 8) | EntryByte(*pstAttr, *p);
    }

    long long llValue;
    switch (pstAttr->id) {
    case 190:
    case 194:
        llValue = pstAttr->raw[0];
        break;
    case 3:
    case 5:
    case 196:
        llValue = static_cast<long long>(ullRaw & 0xFFFF);
        break;
    case 9:
        llValue = static_cast<long long>(ullRaw & 0xFFFFFFFF);
        break;
    default:
        llValue = static_cast<long long>(ullRaw);
        break;
    }
    int cbText = snprintf(szOut, cbOut, "%lld", llValue);
    if (cbText < 0 || static_cast<size_t>(cbText) >= cbOut) {
        QLIB_LOGERR("Invalid input !");
        szOut[0] = '\0';
        return 0;
    }
    return llValue;
}
