// Builds a new cache for a space from its configuration entry and stores
// the entry in the library's configuration. A cache without an entry has
// nothing to be built from and is refused; a cache whose entry cannot be
// stored is removed again, so no device is left that no entry names.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_flashcache.h"
#include "qorv_flashcache_int.h"

int FlashCache_Create(VSPACE_OP_ARG *pArg, char *szDev, size_t cbDev)
{
    if (!pArg || !szDev || !pArg->pSpace) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    auto *pEntry = static_cast<FLASHCACHE_CONF *>(pArg->pConf);
    if (!pEntry) {
        QLIB_LOGERR("No configuration specified [%s]", "FlashCache_Create");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    uint64_t ullSize = FlashCacheMaxSizeGet(pEntry->szSsdDevice, pEntry->szDataDevice);
    if (ullSize == 0) {
        QLIB_LOGERR("Failed to get max cache size");
        return -1;
    }
    flashcache::Library lib;
    auto cacheCreate = lib.Get<FLASHCACHE_CREATE>("QORVFlashCacheCreate");
    auto configSet = lib.Get<FLASHCACHE_CONFIG_SET>("QORVFlashCacheConfigSet");
    auto cacheDelete = lib.Get<FLASHCACHE_DELETE>("QORVFlashCacheDelete");
    if (!cacheCreate || !configSet || !cacheDelete) {
        return -1;
    }
    char szNew[VSPACE_DEV_SIZE] = {};
    if (flashcache::Build(cacheCreate, pEntry->szSsdDevice, pEntry->szDataDevice, ullSize, pEntry, szNew,
                          sizeof(szNew)) != 0) {
        return -1;
    }
    // Before the entry is stored: a cache taken down for want of room
    // leaves no entry behind.
    if (!flashcache::RoomFor(lib, szNew, cbDev)) {
        return -1;
    }
    if (configSet(pEntry) < 0) {
        QLIB_LOGERR("failed to remove cache config %s", flashcache::Text(pEntry->szDataDevice));
        if (cacheDelete(szNew, nullptr) < 0) {
            QLIB_LOGERR("failed to remove flashcache %s [0x%04X %s:%d]", szNew, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
        }
        return -1;
    }
    flashcache::DevOut(szNew, szDev, cbDev);
    return 0;
}
