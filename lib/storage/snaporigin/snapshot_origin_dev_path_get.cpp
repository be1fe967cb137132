// The device of a volume's origin, "/dev/mapper/vol<N>-origin".
#include "qlib_str.h"
#include "qorv_snaporigin.h"

char *SnapshotOriginDevPathGet(const char *szReference)
{
    char *szName = SnapshotOriginNameGet(szReference);
    if (!szName) {
        return nullptr;
    }
    char *szPath = QLIBCStrGet("/dev/mapper/%s", szName);
    QLIBCStrFree(szName);
    return szPath;
}
