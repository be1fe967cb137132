// Gives a configuration of FlashCache_ConfGet back to the library.
#include "qorv_flashcache.h"
#include "qorv_flashcache_int.h"

void FlashCache_ConfFree(void *pConf)
{
    if (!pConf) {
        return;
    }
    flashcache::Library lib;
    auto configFree = lib.Get<FLASHCACHE_CONFIG_FREE>("QORVFlashCacheConfigFree");
    if (configFree) {
        configFree(static_cast<FLASHCACHE_CONF *>(pConf));
    }
}
