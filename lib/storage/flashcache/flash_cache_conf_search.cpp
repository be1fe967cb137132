// The configuration entry of one cached space, by the space's UUID.
#include "qlib_err.h"
#include "qorv_flashcache.h"
#include "qorv_flashcache_int.h"

// pArg->szDev is used as the RAID UUID key. Returns 1 with the entry, and 0 on bad parameters, a
// missing library symbol or no match, without setting an error.
int FlashCache_ConfSearch(VSPACE_OP_ARG *pArg, void **ppFound)
{
    if (!pArg || !pArg->szDev || !pArg->pConf || !ppFound) {
        QLIB_LOGERR("bad parameters");
        return 0;
    }
    flashcache::Library lib;
    auto confSearch = lib.Get<FLASHCACHE_CONF_SEARCH>("QORVFlashCacheConfSearch");
    if (!confSearch) {
        return 0;
    }
    FLASHCACHE_CRITERIA criteria = {};
    criteria.nKind = FLASHCACHE_BY_RAID_UUID;
    criteria.szKey = pArg->szDev;
    FLASHCACHE_CONF *pFound = nullptr;
    // *ppFound is written only when the search returns exactly 1.
    if (confSearch(&criteria, static_cast<FLASHCACHE_CONF *>(pArg->pConf), &pFound) != 1) {
        return 0;
    }
    *ppFound = pFound;
    return 1;
}
