// Removes a key from a string hash. The slot becomes a removed slot, which
// later probes pass over, and the value's bytes stay until a rebuild.
#include "qlib_szhash_int.h"

const char *QLIBCSzHashRemoveKey(PQLIBSZHASH psh, const char *szKey)
{
    if (!psh || !szKey) {
        return nullptr;
    }
    int i = SzHashLookup(psh, szKey);
    if (i < 0) {
        return nullptr;
    }
    psh->rgSlot[i].offKey = 0;
    psh->nItem -= 1;
    return SzHashText(psh, psh->rgSlot[i].offValue);
}
