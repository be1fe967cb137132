// The SSD cache space behind a cache: found from the cached space (by its
// reference or space path, through its FCACHE device and the library's
// statistics of it) or named directly, then read from the space list.
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qorv_flashcache.h"
#include "qorv_flashcache_int.h"

// Returns 0 and hands *ppList to the caller, to be freed with QORVSpaceInfoFree, or returns -1. A
// reference or space path takes precedence over szSsdSpacePath.
int QORVSpaceSsdCacheInfoGet(const SSD_CACHE_QUERY *pQuery, SPACE_INFO **ppList)
{
    if (!pQuery || !ppList || (!pQuery->szReference && !pQuery->szSpacePath && !pQuery->szSsdSpacePath)) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Symbols are resolved through SpaceSsdCacheDlSym rather than the layer's default loader.
    flashcache::Library lib(SpaceSsdCacheDlSym);
    std::string ssdPath;
    // When either a reference or a space path is given, szSsdSpacePath is ignored entirely.
    if (pQuery->szReference || pQuery->szSpacePath) {
        char szCache[VSPACE_DEV_SIZE] = {};
        VSPACE_PATH_KEY key = {pQuery->szReference, pQuery->szSpacePath};
        // This looks up the FCACHE layer's device above the cached space. The library keys its
        // statistics by that device.
        if (QORVVirtualSpaceLayerPathGet(VSPACE_ID_FCACHE, &key, szCache, sizeof(szCache)) != 0) {
            QLIB_LOGERR("failed to get layer path of [%s] or [%s][0x%04X %s:%d]", flashcache::Text(pQuery->szSpacePath),
                        flashcache::Text(pQuery->szReference), QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
            return -1;
        }
        auto statGet = lib.Get<FLASHCACHE_STAT_GET>("QORVFlashCacheStatGet");
        if (!statGet) {
            return -1;
        }
        // stat is declared after lib, so it is destroyed first and its record is freed while the
        // handle is still open, on every return from this block.
        flashcache::Stat stat(lib);
        FLASHCACHE_CRITERIA byDevice = {};
        byDevice.nKind = FLASHCACHE_BY_DEVICE;
        byDevice.szKey = szCache;
        int nFound = statGet(&byDevice, &stat.p);
        if (nFound < 0) {
            QLIB_LOGERR("failed to get status of flashcache [%s][0x%04X %s:%d]", szCache, QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            return -1;
        }
        // No statistics, or a record without an SSD path, is reported as ERR_NOT_FOUND. This keeps
        // it distinct from a failing library call.
        if (nFound == 0 || !stat.p || !stat.p->szSsdSpacePath) {
            QLIB_LOGERR("failed to get status of flashcache [%s][0x%04X %s:%d]", szCache, QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            QLIB_ERR_SET(ERR_NOT_FOUND);
            return -1;
        }
        // The path is copied out before the record is freed at the end of the block.
        ssdPath = stat.p->szSsdSpacePath;
    } else {
        ssdPath = pQuery->szSsdSpacePath;
    }
    SPACE_FILTER filter = {};
    filter.szSpacePath = ssdPath.c_str();
    SPACE_INFO *pList = nullptr;
    int nSpaces = QORVSpaceInfoEnum(&filter, &pList);
    // A count of 0 sets ERR_NOT_FOUND. A negative count keeps whatever error the enumerator set.
    if (nSpaces < 1) {
        QLIB_LOGERR("failed to get SSD space [%s] of flashcache, ret=%d", ssdPath.c_str(), nSpaces);
        QORVSpaceInfoFree(pList);
        if (nSpaces == 0) {
            QLIB_ERR_SET(ERR_NOT_FOUND);
        }
        return -1;
    }
    *ppList = pList;
    return 0;
}
