// Helpers shared by the backup set operations: the file of a kind, reading
// fields out of a section's pairs, and storing a set's pairs back.
#pragma once

#include <string>

#include "qlib_err.h"
#include "qlib_szhash.h"
#include "qorv_bkpconf.h"

namespace bkpconf
{

// The file of a kind, or null for another kind.
const char *ConfPath(int type);
// A heap copy of the key's value, or of "" when absent; null when out of memory.
char *DupValue(PQLIBSZHASH psh, const char *szKey, const char *szDefault = "");
// The decimal value of the key, the default when absent.
int IntValue(PQLIBSZHASH psh, const char *szKey, int nDefault);
// The host identifier into id; false after logging.
bool HostId(std::string &id);
// Stores a string or an integer (in full) in the hash; false when it cannot grow.
bool Put(PQLIBSZHASH *ppsh, const char *szKey, const char *szValue);
bool PutInt(PQLIBSZHASH *ppsh, const char *szKey, int nValue);
// Writes one set: reads old_section into *ppsh first (returning -1 on a
// failed read) when it is given, lets fill put the record's keys, then
// replaces the old section or appends a new one. 0 or -1.
template <typename F>
int StoreSet(const char *szFile, const char *szOld, const char *szName, PQLIBSZHASH *ppsh, F fill);
int StoreFilled(const char *szFile, const char *szOld, const char *szName, PQLIBSZHASH psh, bool bReplace);
int ReadOld(const char *szFile, const char *szOld, PQLIBSZHASH *ppsh);

template <typename F> int StoreSet(const char *szFile, const char *szOld, const char *szName, PQLIBSZHASH *ppsh, F fill)
{
    int nOld = ReadOld(szFile, szOld, ppsh);
    if (nOld < 0) {
        return -1;
    }
    if (!fill()) {
        return -1;
    }
    return StoreFilled(szFile, szOld, szName, *ppsh, nOld > 0);
}

// Writes one record's set through StoreSet in a hash of its own: a set
// without a name is refused with ERR_BAD_PARAMETER, and a fill (given the
// hash) that answers false leaves ERR_OUT_OF_MEMORY. 0 or -1.
template <typename F> int StoreRecord(const char *szFile, const char *szOld, const char *szName, F fill)
{
    if (!szName || !*szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQLIBSZHASH psh = QLIBCSzHashAlloc(1024);
    if (!psh) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int rc = StoreSet(szFile, szOld, szName, &psh, [&]() {
        bool ok = fill(psh);
        if (!ok) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        }
        return ok;
    });
    QLIBCSzHashFree(psh);
    return rc;
}

} // namespace bkpconf
