// Takes a cache device down and keeps its configuration entry, so the
// cache can be loaded again on the same space.
#include "qlib_err.h"
#include "qorv_flashcache.h"
#include "qorv_flashcache_int.h"

int FlashCache_UnLoad(VSPACE_OP_ARG *pArg)
{
    if (!pArg || !pArg->szDev) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    flashcache::Library lib;
    auto cacheDelete = lib.Get<FLASHCACHE_DELETE>("QORVFlashCacheDelete");
    if (!cacheDelete) {
        return -1;
    }
    if (cacheDelete(pArg->szDev, nullptr) < 0) {
        QLIB_LOGERR("failed to remove flashcache %s [0x%04X %s:%d]", pArg->szDev, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    return 0;
}
