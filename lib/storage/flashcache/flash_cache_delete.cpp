// Removes a space's cache for good: the cache device, then the SSD cache
// space under it, then its configuration entry. A step that fails keeps
// everything after it, so a later delete can finish the job.
#include <string>

#include "qlib_err.h"
#include "qorv_flashcache.h"
#include "qorv_flashcache_int.h"

int FlashCache_Delete(VSPACE_OP_ARG *pArg)
{
    if (!pArg || !pArg->szDev || !pArg->pSpace) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    flashcache::Library lib;
    auto statGet = lib.Get<FLASHCACHE_STAT_GET>("QORVFlashCacheStatGet");
    auto cacheDelete = lib.Get<FLASHCACHE_DELETE>("QORVFlashCacheDelete");
    auto configDelete = lib.Get<FLASHCACHE_CONFIG_DELETE>("QORVFlashCacheConfigDelete");
    if (!statGet || !cacheDelete || !configDelete) {
        return -1;
    }
    flashcache::Stat stat(lib);
    FLASHCACHE_CRITERIA byDevice = {};
    byDevice.nKind = FLASHCACHE_BY_DEVICE;
    byDevice.szKey = pArg->szDev;
    int nFound = statGet(&byDevice, &stat.p);
    if (nFound < 1 || !stat.p) {
        QLIB_LOGERR("failed to get statistic of flashcache [%s], ret=%d [0x%04X %s:%d]", pArg->szDev, nFound,
                    QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    // The record may not outlive the device it describes.
    std::string ssdSpace = flashcache::Text(stat.p->szSsdSpacePath);
    if (cacheDelete(pArg->szDev, stat.p) < 0) {
        QLIB_LOGERR("failed to remove flashcache [%s] [0x%04X %s:%d]", pArg->szDev, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    if (QORVSpaceRemove(ssdSpace.c_str()) < 0) {
        return -1;
    }
    FLASHCACHE_CRITERIA byReference = {};
    byReference.nKind = FLASHCACHE_BY_REFERENCE;
    byReference.szReference = pArg->pSpace->szReference;
    if (configDelete(&byReference) < 0) {
        QLIB_LOGERR("failed to remove cache config of %s", pArg->pSpace->szReference);
        return -1;
    }
    return 0;
}
