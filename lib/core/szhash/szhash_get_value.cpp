// Looks a key up in a string hash; an absent key is no error.
#include "qlib_szhash_int.h"

const char *QLIBCSzHashGetValue(PQLIBSZHASH psh, const char *szKey)
{
    if (!psh || !szKey) {
        return nullptr;
    }
    int i = SzHashLookup(psh, szKey);
    return i < 0 ? nullptr : SzHashText(psh, psh->rgSlot[i].offValue);
}
