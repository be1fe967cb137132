// Follows a change of a cached space: a new reference path goes into its
// configuration entry; a new RAID UUID goes into the SSD space's super
// block (which names the space it caches) and re-keys the entry, whose old
// key is then removed.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_flashcache.h"
#include "qorv_flashcache_int.h"
#include "qorv_spaceblock.h"

namespace
{

// Points the SSD cache space's super block at the new UUID of the space it
// caches. Failures are only logged: the configuration is still re-keyed.
void SsdBlockRekey(const SPACE_INFO *pSpace, const char *szNewRaidUuid)
{
    SSD_CACHE_QUERY query = {nullptr, pSpace->szPath, nullptr};
    SPACE_INFO *pList = nullptr;
    if (QORVSpaceSsdCacheInfoGet(&query, &pList) != 0 || !pList) {
        QLIB_LOGERR("failed to get SSD Space by space path [%s]", pSpace->szPath);
        return;
    }
    std::unique_ptr<SPACE_INFO, decltype(&QORVSpaceInfoFree)> list(pList, &QORVSpaceInfoFree);
    std::unique_ptr<QORV_BLOCK, decltype(&QORVSpaceBlockFree)> block(QORVSpaceBlockAlloc(), &QORVSpaceBlockFree);
    if (!block) {
        QLIB_LOGERR("failed to alloc SSD qorvblock for space path [%s]", pSpace->szPath);
        return;
    }
    if (QORVSpaceBlockGet(pList, block.get()) < 1) {
        QLIB_LOGERR("failed to get SSD qorvblock of SSD space path [%s]", pList->szPath);
        return;
    }
    if (QLIBCCopyOut(block->szReference, sizeof(block->szReference), szNewRaidUuid) != 0) {
        QLIB_LOGERR("RAID UUID too long for the SSD qorvblock: %s", szNewRaidUuid);
        return;
    }
    if (QORVSpaceBlockSet(pList, block.get()) != 0) {
        QLIB_LOGERR("failed to set SSD qorvblock of SSD space path [%s]", pList->szPath);
    }
}

} // namespace

int FlashCache_Change(VSPACE_CHANGE_ARG *pArg)
{
    if (!pArg || !pArg->pSpace || pArg->uFlags == 0) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!(pArg->uFlags & (VSPACE_CHANGE_REFERENCE | VSPACE_CHANGE_RAID_UUID))) {
        return 0;
    }
    flashcache::Library lib;
    auto configGet = lib.Get<FLASHCACHE_CONFIG_GET>("QORVFlashCacheConfigGet");
    auto configFree = lib.Get<FLASHCACHE_CONFIG_FREE>("QORVFlashCacheConfigFree");
    auto confSearch = lib.Get<FLASHCACHE_CONF_SEARCH>("QORVFlashCacheConfSearch");
    auto configSet = lib.Get<FLASHCACHE_CONFIG_SET>("QORVFlashCacheConfigSet");
    auto configDelete = lib.Get<FLASHCACHE_CONFIG_DELETE>("QORVFlashCacheConfigDelete");
    if (!configGet || !configFree || !confSearch || !configSet || !configDelete) {
        return -1;
    }
    FLASHCACHE_CONF *pConf = nullptr;
    if (configGet(nullptr, &pConf) < 0) {
        QLIB_LOGERR("Failed to get cache config");
        return -1;
    }
    std::unique_ptr<FLASHCACHE_CONF, FLASHCACHE_CONFIG_FREE> conf(pConf, configFree);
    // The space's entry: under the old UUID when the UUID changes, else
    // under the space's own.
    bool blNewUuid = pArg->uFlags & VSPACE_CHANGE_RAID_UUID;
    MallocText spaceUuid(nullptr);
    const char *szKey = pArg->szOldRaidUuid;
    if (!blNewUuid || !szKey) {
        spaceUuid.reset(QORVSpaceUuidGet(pArg->pSpace));
        szKey = spaceUuid.get();
    }
    FLASHCACHE_CRITERIA byUuid = {};
    byUuid.nKind = FLASHCACHE_BY_RAID_UUID;
    byUuid.szKey = szKey;
    FLASHCACHE_CONF *pEntry = nullptr;
    if (!szKey || confSearch(&byUuid, pConf, &pEntry) != 1 || !pEntry) {
        QLIB_LOGERR("Failed to get cache config");
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    if (pArg->uFlags & VSPACE_CHANGE_REFERENCE) {
        if (!pArg->szNewReference) {
            QLIB_LOGERR("bad parameters, please provide szNewReferencePath");
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
        if (!flashcache::Replace(&pEntry->szReference, pArg->szNewReference)) {
            return -1;
        }
    }
    bool blRekeyed = false;
    if (blNewUuid) {
        if (!pArg->szOldRaidUuid || !pArg->szNewRaidUuid) {
            QLIB_LOGERR("bad parameters, please provide RAID UUID (old: %s, new: %s)",
                        flashcache::Text(pArg->szOldRaidUuid), flashcache::Text(pArg->szNewRaidUuid));
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
        // The SSD space's super block names the UUID too: one it cannot
        // hold whole would be stored cut there.
        if (strlen(pArg->szNewRaidUuid) >= QORV_BLOCK_REFERENCE_SIZE) {
            QLIB_LOGERR("RAID UUID too long: %s", pArg->szNewRaidUuid);
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
        SsdBlockRekey(pArg->pSpace, pArg->szNewRaidUuid);
        if (!pEntry->szRaidUuid || strcmp(pEntry->szRaidUuid, pArg->szNewRaidUuid) != 0) {
            if (!flashcache::Replace(&pEntry->szRaidUuid, pArg->szNewRaidUuid)) {
                return -1;
            }
            blRekeyed = true;
        }
    }
    if (configSet(pEntry) < 0) {
        QLIB_LOGERR("failed to remove cache config %s", flashcache::Text(pEntry->szDataDevice));
        return -1;
    }
    if (blRekeyed) {
        FLASHCACHE_CRITERIA byOld = {};
        byOld.nKind = FLASHCACHE_BY_RAID_UUID;
        byOld.szKey = pArg->szOldRaidUuid;
        if (configDelete(&byOld) < 0) {
            QLIB_LOGERR("failed to remove cache config by space UUID [%s]", pArg->szOldRaidUuid);
        }
    }
    return 0;
}
