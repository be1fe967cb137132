// Builds the cache of a space again on the device below it, from the SSD
// cache space its entry names (found by that space's UUID, since device
// names change between starts).
#include <cstdlib>
#include <cstring>
#include <memory>

#include "qlib_err.h"
#include "qorv_flashcache.h"
#include "qorv_flashcache_int.h"

// Returns 0 after building the cache and copying its device into szDev, or -1. A cbDev of 0 means
// the caller wants no device name back. pConf must hold this space's FLASHCACHE_CONF entry.
int FlashCache_Load(VSPACE_OP_ARG *pArg, char *szDev, size_t cbDev)
{
    if (!pArg || !pArg->szDev || !pArg->pConf || !szDev) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    auto *pEntry = static_cast<FLASHCACHE_CONF *>(pArg->pConf);
    SPACE_INFO *pList = nullptr;
    int nSpaces = QORVSpaceInfoEnumByType(SPACE_TYPE_SSD_CACHE, &pList);
    // The list is freed on every return. pSsd points into it, so it is only used while the list is
    // still alive.
    std::unique_ptr<SPACE_INFO, decltype(&QORVSpaceInfoFree)> list(pList, &QORVSpaceInfoFree);
    if (nSpaces <= 0) {
        QLIB_LOGERR("No SSD Cache found, [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        QLIB_ERR_SET(ERR_STEP_FAILED);
        return -1;
    }
    const SPACE_INFO *pSsd = nullptr;
    // The first space whose UUID matches wins. An entry without szSsdSpaceUuid never matches, so
    // it ends in the "No SSD Cache space found" error.
    for (const SPACE_INFO *pSpace = pList; pSpace && !pSsd; pSpace = pSpace->pNext) {
        char *szUuid = QORVSpaceUuidGet(pSpace);
        if (szUuid && pEntry->szSsdSpaceUuid && strcmp(szUuid, pEntry->szSsdSpaceUuid) == 0) {
            pSsd = pSpace;
        }
        free(szUuid);
    }
    if (!pSsd) {
        QLIB_LOGERR("No SSD Cache space found, UUID: %s[0x%04X %s:%d]", flashcache::Text(pEntry->szSsdSpaceUuid),
                    QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        QLIB_ERR_SET(ERR_STEP_FAILED);
        return -1;
    }
    // The size is in KiB. A result of 0 means a size could not be read, or nothing could be
    // cached, and the load stops.
    uint64_t ullSize = FlashCacheMaxSizeGet(pSsd->szPath, pEntry->szDataDevice);
    if (ullSize == 0) {
        QLIB_LOGERR("Failed to get max cache size");
        return -1;
    }
    // This one handle stays open until return, so RoomFor resolves its delete call on the same
    // library that created the cache.
    flashcache::Library lib;
    auto cacheCreate = lib.Get<FLASHCACHE_CREATE>("QORVFlashCacheCreate");
    if (!cacheCreate) {
        return -1;
    }
    char szNew[VSPACE_DEV_SIZE] = {};
    if (flashcache::Build(cacheCreate, pSsd->szPath, pArg->szDev, ullSize, pEntry, szNew, sizeof(szNew)) != 0) {
        return -1;
    }
    // A device name too long for szDev has its cache taken down again. The caller is then never
    // left with a device it was not told of.
    if (!flashcache::RoomFor(lib, szNew, cbDev)) {
        return -1;
    }
    flashcache::DevOut(szNew, szDev, cbDev);
    return 0;
}
