// Puts a text at the front of a string list (a sorted list puts it in its
// place).
#include "qlib_szlist.h"

int QLIBCSzListUnshift(PQLIBSZLIST *ppsl, const char *sz)
{
    return QLIBCSzListInsert(ppsl, 0, sz);
}
