// Removes a volume's origin, but only the one its reference names: a
// recorded device of another name is not this layer's to remove.
#include "qlib_str.h"
#include "qorv_snaporigin.h"
#include "qorv_snaporigin_int.h"

int SnapshotOriginDmRemove(const char *szReference, const char *szOrigin)
{
    char *szName = SnapshotOriginNameGet(szReference);
    if (!szName) {
        return -1;
    }
    std::string name = szName;
    QLIBCStrFree(szName);
    char *szExpected = SnapshotOriginDevPathGet(szReference);
    bool blSame = szOrigin && (!szExpected || std::string(szExpected) == szOrigin);
    QLIBCStrFree(szExpected);
    if (!blSame) {
        return -1;
    }
    std::string szCmd;
    return snaporigin::Dmsetup({"remove", name}, "", szCmd) ? 0 : -1;
}
