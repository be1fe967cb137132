// Stores a string list under "#" and its upper-cased name.
#include "qlib_bdb.h"

int QLIBCListDBSet(PQLIBBDB pDb, const char *szKey, PQLIBSZLIST psl)
{
    return QLIBCListDBSet1(pDb, szKey, psl, 1);
}
