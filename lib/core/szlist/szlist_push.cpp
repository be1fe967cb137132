// Appends a text to a string list (a sorted list puts it in its place).
#include "qlib_err.h"
#include "qlib_szlist.h"

int QLIBCSzListPush(PQLIBSZLIST *ppsl, const char *sz)
{
    if (!ppsl || !*ppsl) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return QLIBCSzListInsert(ppsl, static_cast<int>((*ppsl)->nItem), sz);
}
