// Whether this model can run SSD caches at all, from its defaults.
#include "qlib_file.h"
#include "qorv_flashcache.h"

int FlashCache_Support()
{
    return QLIBCFileCheckKeyValue("/etc.defaults/qorvinfo.conf", "support_ssd_cache", "yes", 0) == 1 ? 1 : 0;
}
