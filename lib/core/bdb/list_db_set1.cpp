// Stores a whole string list as one record under its upper-cased name,
// with "#" in front when asked, so list records sort with the bookkeeping
// records and walks that skip marks pass over them.
#include <cstdlib>
#include <memory>
#include <string>

#include "qlib_bdb.h"
#include "qlib_bdb_int.h"
#include "qlib_err.h"

int QLIBCListDBSet1(PQLIBBDB pDb, const char *szKey, PQLIBSZLIST psl, int blPrefix)
{
    if (!pDb || !szKey || !psl) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string szDbKey;
    if (!BDBListKey(szKey, blPrefix, &szDbKey)) {
        return -1;
    }
    std::unique_ptr<void, decltype(&free)> pBlock(QLIBCListDBPack(psl, psl->cbAlloc), &free);
    if (!pBlock) {
        return -1;
    }
    return QLIBCBdbSet(pDb, szDbKey.c_str(), static_cast<int>(szDbKey.size() + 1), pBlock.get(),
                       static_cast<int>(psl->cbAlloc));
}
