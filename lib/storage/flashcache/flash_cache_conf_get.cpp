// The whole cache configuration as the flash-cache library keeps it.
#include "qlib_err.h"
#include "qorv_flashcache.h"
#include "qorv_flashcache_int.h"

void *FlashCache_ConfGet()
{
    flashcache::Library lib;
    auto configGet = lib.Get<FLASHCACHE_CONFIG_GET>("QORVFlashCacheConfigGet");
    if (!configGet) {
        return nullptr;
    }
    FLASHCACHE_CONF *pConf = nullptr;
    if (configGet(nullptr, &pConf) < 0) {
        QLIB_LOGERR("Failed to get cache config");
        return nullptr;
    }
    return pConf;
}
