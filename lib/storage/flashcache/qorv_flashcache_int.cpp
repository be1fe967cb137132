// Helpers of the SSD-cache layer; see qorv_flashcache_int.h.
#include "qorv_flashcache_int.h"

#include <cstdlib>
#include <cstring>

#include "qlib_err.h"

namespace flashcache
{

// Every symbol failure is logged with the same dlopen wording, naming both the symbol and the
// library.
void Library::LogMissing(const char *szSym)
{
    QLIB_LOGERR("Failed to dlopen [%s] of [%s]", szSym, FLASHCACHE_LIBRARY);
}

// The record is freed through the Library it was built with, so that Library must outlive the
// Stat. If the free symbol cannot be found, the record is not freed.
Stat::~Stat()
{
    if (!p) {
        return;
    }
    auto freeStat = lib.Get<FLASHCACHE_STAT_FREE>("QORVFlashCacheStatFree");
    if (freeStat) {
        freeStat(&p);
    }
}

// The old text is freed only after the copy succeeds. A failed strdup therefore leaves the member
// as it was.
bool Replace(char **pszMember, const char *szValue)
{
    char *szCopy = strdup(szValue);
    if (!szCopy) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return false;
    }
    free(*pszMember);
    *pszMember = szCopy;
    return true;
}

// Only the entry's four cache settings are passed on. Any negative result from the library's
// create call is folded into -1.
int Build(FLASHCACHE_CREATE cacheCreate, const char *szSsd, const char *szData, uint64_t ullSize,
          const FLASHCACHE_CONF *pEntry, char *szNew, int cbNew)
{
    FLASHCACHE_CREATE_REQ req = {};
    req.szSsdDevice = szSsd;
    req.szDataDevice = szData;
    req.ullCacheSize = ullSize;
    for (int i = 0; i < 4; ++i) {
        req.anCacheSettings[i] = pEntry->anCacheSettings[i];
    }
    return cacheCreate(&req, szNew, cbNew) < 0 ? -1 : 0;
}

bool RoomFor(Library &lib, const char *szNew, size_t cbDev)
{
    // The name fits when its terminator lies within cbDev bytes. For example, "/dev/x" (6
    // characters) fits a cbDev of 7 but not a cbDev of 6.
    if (cbDev == 0 || strnlen(szNew, cbDev) < cbDev) {
        return true;
    }
    QLIB_LOGERR("no room for the cache device %s", szNew);
    auto cacheDelete = lib.Get<FLASHCACHE_DELETE>("QORVFlashCacheDelete");
    if (cacheDelete && cacheDelete(szNew, nullptr) < 0) {
        QLIB_LOGERR("failed to remove flashcache %s [0x%04X %s:%d]", szNew, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
    }
    QLIB_ERR_SET(ERR_BUFFER_SIZE);
    return false;
}

void DevOut(const char *szNew, char *szDev, size_t cbDev)
{
    if (cbDev > 0) {
        // The length plus terminator has already been checked against cbDev by RoomFor.
        memcpy(szDev, szNew, strlen(szNew) + 1);
    }
}

} // namespace flashcache
