// Resolves a host to address texts, as the backup code names its servers.
#include "qorv_net.h"

int QORVNetHostAddrGet(const char *szHost, QORVHOSTADDR *pAddr, int nMax, int bCountAll)
{
    return NetIHostAddrGet(szHost, -1, pAddr, nMax, bCountAll);
}
