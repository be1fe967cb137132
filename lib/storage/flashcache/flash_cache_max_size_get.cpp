// The largest cache an SSD can give a data device, in KiB: no larger than
// the SSD, the data it caches, or the model's "max_cache_gb"; and, when the
// memory the cache would need is more than the share of free memory the
// model allows, no larger than what that share can serve.
#include <cstdlib>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_flashcache.h"
#include "qorv_flashcache_int.h"
#include "qorv_spacebuild.h"
#include "qorv_sysfacts.h"

namespace
{

constexpr const char *kDefaults = "/etc.defaults/qorvinfo.conf";
constexpr uint64_t kBlock = 4096;

bool SizeKiB(const char *szDev, uint64_t *pullKiB)
{
    uint64_t ullBytes = 0;
    if (QORVSpaceDeviceSizeGet(szDev, &ullBytes) != 0) {
        QLIB_LOGERR("Failed to get size of [%s] [0x%04X %s:%d]", flashcache::Text(szDev), QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return false;
    }
    *pullKiB = ullBytes / 1024;
    return true;
}

// A number of the model's defaults: 0 when absent, -1 when the file
// cannot be read.
long long DefaultNumber(const char *szKey)
{
    char szValue[64] = {};
    int ret = QLIBCFileGetKeyValue(kDefaults, szKey, szValue, sizeof(szValue), 0);
    if (ret < 0) {
        return -1;
    }
    return ret == 0 ? 0 : strtoll(szValue, nullptr, 10);
}

// The size the memory check allows, or ullSize when the check cannot be
// made.
uint64_t MemoryLimited(uint64_t ullSize)
{
    flashcache::Library lib;
    auto ramNeedGet = lib.Get<FLASHCACHE_RAM_NEED_GET>("QORVFlashCacheRamNeedGet");
    if (!ramNeedGet) {
        return ullSize;
    }
    uint64_t aullNeed[2] = {};
    if (ramNeedGet(ullSize * 1024, kBlock, 0, aullNeed) < 0) {
        return ullSize;
    }
    long long llFactor = DefaultNumber("mem_for_cache_factor");
    if (llFactor < 0) {
        return ullSize;
    }
    if (llFactor == 0) {
        llFactor = 4;
    }
    QORVMEMINFO mem = {};
    if (QORVSystemMemInfoGet(&mem) != 0) {
        return ullSize;
    }
    uint64_t ullFree = (static_cast<uint64_t>(mem.MemFree) + mem.Buffers + mem.Cached) * 1024;
    uint64_t ullAllow = ullFree / static_cast<uint64_t>(llFactor);
    auto countByMem = lib.Get<FLASHCACHE_COUNT_BY_MEM_SIZE>("QORVFlashCacheCountByMemSize");
    if (!countByMem) {
        return ullSize;
    }
    uint64_t ullServed = 0;
    if (countByMem(ullAllow, kBlock, 0, &ullServed) < 0) {
        return ullSize;
    }
    if (ullAllow < aullNeed[1] && ullServed / 1024 < ullSize) {
        return ullServed / 1024;
    }
    return ullSize;
}

} // namespace

uint64_t FlashCacheMaxSizeGet(const char *szSsdDevice, const char *szDataDevice)
{
    uint64_t ullSsd = 0;
    uint64_t ullData = 0;
    if (!SizeKiB(szSsdDevice, &ullSsd) || !SizeKiB(szDataDevice, &ullData)) {
        return 0;
    }
    long long llMaxGb = DefaultNumber("max_cache_gb");
    uint64_t ullMax = llMaxGb > 0 ? static_cast<uint64_t>(llMaxGb) << 20 : 0;
    uint64_t ullLimit = ullData;
    if (ullMax != 0 && ullMax < ullLimit) {
        ullLimit = ullMax;
    }
    uint64_t ullSize = ullSsd;
    if (ullLimit != 0 && ullLimit < ullSize) {
        ullSize = ullLimit;
    }
    return MemoryLimited(ullSize);
}
