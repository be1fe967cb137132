// The SSD-cache layer: a cache built on an SSD cache space (a space of
// type 8) put in front of the device of a volume or iSCSI target, as the
// lowest layer (FCACHE) of the space's stack.
//
// The cache devices are made and removed by the flash-cache library
// "/lib/libqorvflashcache.so", which is not part of this program: it is
// opened for each operation and closed again before the operation returns.
// The library also keeps the cache configuration (which SSD space caches
// which space, with which settings) and reports the state of a cache
// device. The records below are the ones exchanged with it, in its member
// order and native layout; the library allocates the configuration and
// statistics records and frees them through its own functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qorv_space.h"
#include "qorv_vspace.h"

#define FLASHCACHE_LIBRARY "/lib/libqorvflashcache.so"

extern "C" {

// One cache configuration entry. The texts are heap strings of the
// library's allocator (malloc): a member is replaced by freeing it and
// storing a strdup() copy.
struct FLASHCACHE_CONF {
    char *szSsdSpaceUuid; // UUID of the SSD cache space
    char *szSsdDevice;    // device of the SSD cache space
    char *szRaidUuid;     // UUID of the cached space; the key of criteria kind 2
    char *szDataDevice;   // device of the cached space
    char *szReference;    // reference path of the cached space; the key of kind 5
    int anCacheSettings[4];
    // The configuration is a chain of entries; the library's own.
    FLASHCACHE_CONF *pNext;
};

// Kinds of FLASHCACHE_CRITERIA.
enum : int {
    FLASHCACHE_BY_RAID_UUID = 2, // szKey: the cached space's UUID
    FLASHCACHE_BY_REFERENCE = 5, // szReference: the cached space's reference path
    FLASHCACHE_BY_DEVICE = 6,    // szKey: the cache device
};

// A search key for the library; filled on the caller's stack, zeroed.
struct FLASHCACHE_CRITERIA {
    int nKind;
    int nReserved1;
    int nReserved2;
    const char *szKey;
    const char *szReference;
};

// What the library builds a cache device from.
struct FLASHCACHE_CREATE_REQ {
    const char *szSsdDevice;
    const char *szDataDevice; // the device to be cached
    int nReserved1;
    int nReserved2;
    uint64_t ullCacheSize; // KiB
    int anCacheSettings[4];
};

// The library's statistics of one cache device; this system reads only
// the first member.
struct FLASHCACHE_STAT {
    char *szSsdSpacePath; // the SSD cache space under the cache
    char *szCacheDevice;
    char *szDataDevice;
};

// The library's symbols. Negative results are failures.
typedef int (*FLASHCACHE_CONFIG_GET)(void *pReserved, FLASHCACHE_CONF **ppConf);
typedef void (*FLASHCACHE_CONFIG_FREE)(FLASHCACHE_CONF *pConf);
// 1 with the matching entry of pConf in *ppFound, else 0.
typedef int (*FLASHCACHE_CONF_SEARCH)(FLASHCACHE_CRITERIA *pCriteria, FLASHCACHE_CONF *pConf,
                                      FLASHCACHE_CONF **ppFound);
// Stores the entry (new, or in place of the one with its szRaidUuid).
typedef int (*FLASHCACHE_CONFIG_SET)(FLASHCACHE_CONF *pEntry);
typedef int (*FLASHCACHE_CONFIG_DELETE)(FLASHCACHE_CRITERIA *pCriteria);
// The number of cache devices found (the first in *ppStat), 0 for none.
typedef int (*FLASHCACHE_STAT_GET)(FLASHCACHE_CRITERIA *pCriteria, FLASHCACHE_STAT **ppStat);
typedef void (*FLASHCACHE_STAT_FREE)(FLASHCACHE_STAT **ppStat);
// Builds the cache device; its path goes to szBuf.
typedef int (*FLASHCACHE_CREATE)(FLASHCACHE_CREATE_REQ *pReq, char *szBuf, int cbBuf);
// Removes the cache device; with the statistics record it also goes for
// good (the caller removes the SSD space and the configuration entry).
typedef int (*FLASHCACHE_DELETE)(const char *szDev, FLASHCACHE_STAT *pStat);
// pullResult[1]: the memory in bytes a cache of ullBytes needs.
typedef int (*FLASHCACHE_RAM_NEED_GET)(uint64_t ullBytes, uint64_t ullBlock, int nReserved, uint64_t *pullResult);
// *pullBytes: the cache size in bytes that ullMem bytes of memory serve.
typedef int (*FLASHCACHE_COUNT_BY_MEM_SIZE)(uint64_t ullMem, uint64_t ullBlock, int nReserved, uint64_t *pullBytes);

} // extern "C"

// Slots of the FCACHE row of the layer table (qorv_vspace.h); each answers
// 0 (Match, Support, ConfSearch: 1) or -1 after logging.
int FlashCache_Create(VSPACE_OP_ARG *pArg, char *szDev, size_t cbDev);
int FlashCache_Delete(VSPACE_OP_ARG *pArg);
int FlashCache_Load(VSPACE_OP_ARG *pArg, char *szDev, size_t cbDev);
int FlashCache_UnLoad(VSPACE_OP_ARG *pArg);
int FlashCache_Change(VSPACE_CHANGE_ARG *pArg);
int FlashCache_Status(VSPACE_OP_ARG *pArg, int *pblAlive);
int FlashCache_Init(int nKind);
int FlashCache_Match(VSPACE_MATCH_ARG *pArg);
int FlashCache_Support();
int FlashCache_ConfSearch(VSPACE_OP_ARG *pArg, void **ppFound);
void *FlashCache_ConfGet();
void FlashCache_ConfFree(void *pConf);

// The largest cache (KiB) the SSD device can give the data device: the SSD
// size, limited by the data size, by "max_cache_gb" and by the memory the
// cache would need. 0 when it cannot be worked out.
uint64_t FlashCacheMaxSizeGet(const char *szSsdDevice, const char *szDataDevice);

// Which cache to look up: by the cached space's reference path or space
// path, or by the SSD cache space's path; at least one set.
struct SSD_CACHE_QUERY {
    const char *szReference;
    const char *szSpacePath;
    const char *szSsdSpacePath;
};
// The SSD cache space of a cache in *ppList (free it with
// QORVSpaceInfoFree). 0, or -1.
int QORVSpaceSsdCacheInfoGet(const SSD_CACHE_QUERY *pQuery, SPACE_INFO **ppList);

// The library loader: the symbol's address, opening the library into an
// empty *ppHandle first (it stays mapped once opened). Null with 0x0D00,
// 0x0900 (the library cannot be opened) or 0x8000 (no such symbol).
void *VSpaceOpDlSym(void **ppHandle, const char *szPath, const char *szSym);
void VSpaceOpDlClose(void *pHandle);
void *SpaceSsdCacheDlSym(void **ppHandle, const char *szPath, const char *szSym);
