// Releases a string list; its texts go with it.
#include <cstdlib>

#include "qlib_szlist.h"

void QLIBCSzListFree(PQLIBSZLIST psl)
{
    free(psl);
}
