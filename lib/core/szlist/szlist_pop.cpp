// Removes the last item of a string list and returns its text.
#include "qlib_err.h"
#include "qlib_szlist.h"

const char *QLIBCSzListPop(PQLIBSZLIST psl)
{
    if (!psl) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    return QLIBCSzListRemove(psl, static_cast<int>(psl->nItem) - 1);
}
