// Splits a dotted IPv4 text into its four numbers, each read in the base
// its prefix gives (0x hexadecimal, 0 octal, else decimal), as the network
// settings have always accepted them.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "qorv_net_int.h"

int QORVNetSepIP(const char *szIP, int values[4])
{
    if (!szIP || !values) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    const char *p = szIP;
    for (int part = 0; part < 4; ++part) {
        errno = 0;
        char *pEnd = nullptr;
        long value = strtol(p, &pEnd, 0);
        if (pEnd == p) {
            // An empty part is no number, not a zero.
            QLIB_ERR_SET(ERR_BAD_IPV4);
            return part;
        }
        // Out of range stays out of range: never wrapped into a small part.
        if (errno == ERANGE || value > INT_MAX) {
            value = INT_MAX;
        } else if (value < INT_MIN) {
            value = INT_MIN;
        }
        values[part] = static_cast<int>(value);
        if (*pEnd != (part < 3 ? '.' : '\0')) {
            QLIB_ERR_SET(ERR_BAD_IPV4);
            return part;
        }
        p = pEnd + 1;
    }
    return 4;
}
