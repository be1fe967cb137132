// Helpers of the SSD-cache layer; see qorv_flashcache_int.h.
#include "qorv_flashcache_int.h"

#include <cstdlib>
#include <cstring>

#include "qlib_err.h"

namespace flashcache
{

void Library::LogMissing(const char *szSym)
{
    QLIB_LOGERR("Failed to dlopen [%s] of [%s]", szSym, FLASHCACHE_LIBRARY);
}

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

} // namespace flashcache
