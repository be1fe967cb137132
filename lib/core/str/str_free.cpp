// Releases a heap string of the formatting helpers; null is allowed.
#include <cstdlib>

#include "qlib_str.h"

void QLIBCStrFree(char *szStr)
{
    free(szStr);
}
