// Reads a stored string list back as a new list the caller frees.
#include <string>

#include "qlib_bdb.h"
#include "qlib_bdb_int.h"
#include "qlib_err.h"

// Builds the record key with BDBListKey, reads that record and unpacks it into a list the caller
// frees. It returns nullptr on bad input, a failed key, a missing record or a damaged block.
PQLIBSZLIST QLIBCListDBGetEx(PQLIBBDB pDb, const char *szKey, int blPrefix)
{
    if (!pDb || !szKey) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    std::string szDbKey;
    if (!BDBListKey(szKey, blPrefix, &szDbKey)) {
        return nullptr;
    }
    void *pValue = nullptr;
    int cbValue = 0;
    PQLIBSZLIST psl = nullptr;
    // The key length counts the NUL, as QLIBCListDBSet1 stored it.
    if (QLIBCBdbGet(pDb, szDbKey.c_str(), static_cast<int>(szDbKey.size() + 1), &pValue, &cbValue) == 0) {
        psl = QLIBCListDBUnpack(pValue, static_cast<size_t>(cbValue));
    }
    QLIBCBdbFree(pValue);
    return psl;
}
