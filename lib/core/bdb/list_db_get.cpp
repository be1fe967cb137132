// Reads the string list stored under "#" and its upper-cased name.
#include "qlib_bdb.h"

PQLIBSZLIST QLIBCListDBGet(PQLIBBDB pDb, const char *szKey)
{
    return QLIBCListDBGetEx(pDb, szKey, 1);
}
