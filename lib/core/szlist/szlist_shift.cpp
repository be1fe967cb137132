// Removes the first item of a string list and returns its text.
#include "qlib_szlist.h"

const char *QLIBCSzListShift(PQLIBSZLIST psl)
{
    return QLIBCSzListRemove(psl, 0);
}
