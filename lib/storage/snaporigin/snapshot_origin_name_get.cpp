// The mapper name of a volume's origin, "vol<N>-origin", from its
// reference "/volume<N>"; other spaces have none.
#include <cstdio>

#include "qlib_str.h"
#include "qorv_snaporigin.h"

char *SnapshotOriginNameGet(const char *szReference)
{
    int nVolume = 0;
    if (!szReference || sscanf(szReference, "/volume%d", &nVolume) != 1 || nVolume < 1) {
        return nullptr;
    }
    return QLIBCStrGet("vol%d-origin", nVolume);
}
