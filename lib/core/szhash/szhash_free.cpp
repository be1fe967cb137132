// Releases a string hash; its texts go with it.
#include <cstdlib>

#include "qlib_szhash.h"

void QLIBCSzHashFree(PQLIBSZHASH psh)
{
    free(psh);
}
