// Frees a key or value buffer that the database reads filled.
#include <cstdlib>

#include "qlib_bdb.h"

void QLIBCBdbFree(void *p)
{
    free(p);
}
