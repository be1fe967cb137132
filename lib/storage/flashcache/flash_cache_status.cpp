// Whether a cache device is up, as the library sees it. The device asked
// about is the layer's own (the space's path when none is given): the
// library finds statistics by cache device.
#include "qlib_err.h"
#include "qorv_flashcache.h"
#include "qorv_flashcache_int.h"

int FlashCache_Status(VSPACE_OP_ARG *pArg, int *pblAlive)
{
    if (!pArg || !pArg->pSpace) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szDev = pArg->szDev ? pArg->szDev : pArg->pSpace->szPath;
    flashcache::Library lib;
    auto statGet = lib.Get<FLASHCACHE_STAT_GET>("QORVFlashCacheStatGet");
    if (!statGet) {
        return -1;
    }
    flashcache::Stat stat(lib);
    FLASHCACHE_CRITERIA criteria = {};
    criteria.nKind = FLASHCACHE_BY_DEVICE;
    criteria.szKey = szDev;
    int nFound = statGet(&criteria, &stat.p);
    if (nFound > 0) {
        if (pblAlive) {
            *pblAlive = 1;
        }
        return 0;
    }
    if (nFound == 0) {
        QLIB_LOGERR("no flashcache found for space [%s]", szDev);
    } else {
        QLIB_LOGERR("failed to get statistic of flashcache %s", szDev);
    }
    return -1;
}
