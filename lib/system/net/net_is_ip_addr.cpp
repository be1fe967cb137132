// Whether a text is a usable unicast IPv4 address for a host setting: four
// parts, the first a class A to C network other than loopback.
#include "qorv_net_int.h"

int QORVNetIsIPAddr(const char *szIP)
{
    int values[4] = {0, 0, 0, 0};
    if (QORVNetSepIP(szIP, values) != 4) {
        return 0;
    }
    if (values[0] < 1 || values[0] > 223 || values[0] == 127) {
        QLIB_ERR_SET(ERR_BAD_IPV4);
        return 0;
    }
    for (int part = 1; part < 4; ++part) {
        if (static_cast<unsigned>(values[part]) > 255) {
            QLIB_ERR_SET(ERR_BAD_IPV4);
            return 0;
        }
    }
    return 1;
}
