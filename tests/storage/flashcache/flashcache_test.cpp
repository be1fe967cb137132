// The SSD-cache layer over its recording library: the cache size rule,
// loading a cache from its SSD space, re-keying a cache after its space's
// UUID changed (with the SSD space's super block), the SSD space behind a
// cache, and the layer's fit for spaces and actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_flashcache.h"
#include "fixture_raid.h"
#include "fixture_space.h"
#include "fixture_spaceblock.h"
#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_flashcache.h"
#include "qorv_raid.h"
#include "qorv_spaceblock.h"
#include "qorv_sysfacts.h"
#include "qorv_vspace.h"

namespace
{

// kGiB is in bytes and sizes devices; kKiBPerGiB turns GiB into the KiB that FlashCacheMaxSizeGet
// returns, so 64 * kKiBPerGiB is 67108864 KiB, or 64 GiB.
constexpr uint64_t kGiB = 1ULL << 30;
constexpr uint64_t kKiBPerGiB = 1ULL << 20;

// A device-mapper stand-in of the given size (a sparse file).
void Device(const std::string &path, uint64_t bytes)
{
    // Writing an empty file first drops any earlier file at the path, so resize_file sets exactly
    // the asked size even when a loop reuses the path; a size of 0 leaves an empty file.
    fixture::WriteFile(path, "");
    std::filesystem::resize_file(path, bytes);
}

// The space is zero-initialized, so every field not set here stays empty; the path doubles as the
// device, and snprintf cuts strings to fit the fixed buffers.
SPACE_INFO DiskSpace(const char *szPath, const char *szReference)
{
    SPACE_INFO space{};
    snprintf(space.szPath, sizeof(space.szPath), "%s", szPath);
    snprintf(space.szDevice, sizeof(space.szDevice), "%s", szPath);
    snprintf(space.szReference, sizeof(space.szReference), "%s", szReference);
    space.nType = SPACE_TYPE_VOLUME;
    space.nKind = SPACE_KIND_DISK;
    return space;
}

// The same UUID marks the md5 RAID, its super block and each cache entry's SSD space, so a loaded
// entry finds md5 through it.
const char *const kSsdUuid = "55555555:55555555:55555555:55555555";
// The layer file line says the space /dev/sdc is cached by /dev/mapper/cachedev_0 and is
// referenced as /volume1.
const std::string kCacheLine = "/dev/sdc=\"SPACE:/dev/sdc,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1\"\n";

// settings[0] = 7 is a marker: later checks see it carried through a re-key and handed to the
// library as "settings=7,0,0,0".
fixture::CacheConf Entry(const std::string &raidUuid)
{
    fixture::CacheConf c;
    c.raidUuid = raidUuid;
    c.ssdSpaceUuid = kSsdUuid;
    c.ssdDevice = "/dev/md5";
    c.dataDevice = "/dev/sdc";
    c.reference = "/volume1";
    c.settings[0] = 7;
    return c;
}

// Owns the list that QORVSpaceSsdCacheInfoGet hands out and frees it when the scope ends,
// including when an ASSERT leaves the loop early.
struct Spaces {
    SPACE_INFO *p = nullptr;
    ~Spaces() { QORVSpaceInfoFree(p); }
};

class FlashCache : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no fixture writes happen outside the
        // sandbox.
        ASSERT_TRUE(fixture::InSandbox());
        fixture::InstallFlashCache();
    }

    // A unit with a volume on sdc and an SSD cache space on md5 (sdd3)
    // whose super block names the space it caches; the volume carries a
    // cache on it.
    static void LayOutCachedVolume(const std::string &raidUuid)
    {
        // Both caches are cleared so that disk-port and md-major lookups are redone against the
        // unit laid out below.
        QORVExternalDiskPortCacheReset();
        QORVRaidMdpMajorCacheReset();
        fixture::Appliance appliance = fixture::StorageAppliance();
        appliance.defaultsInfo["support_ssd_cache"] = "yes";
        fixture::LayOut(appliance);
        fixture::ProcFile("/proc/devices", fixture::ProcDevicesText(254));
        for (const char *disk : {"sdc", "sdd"}) {
            fixture::AddDisk(fixture::HealthyDisk(disk));
        }
        // md5 is a one-member RAID1 on sdd3 that carries kSsdUuid, which is the UUID a cache entry
        // names as its SSD space.
        fixture::RaidArray ssd;
        ssd.md = 5;
        ssd.level = 1;
        ssd.raidDisks = 1;
        ssd.members = {{"sdd3", "in_sync", ""}};
        ssd.componentKiB = 1024;
        ssd.uuid = kSsdUuid;
        fixture::AddRaid(ssd);
        // The super block on sdd stores the cached space's UUID as its reference; the re-key test
        // reads this area back to see it rewritten.
        fixture::SpaceBlock block;
        block.spaceType = SPACE_TYPE_SSD_CACHE;
        block.reference = raidUuid;
        block.raidUuids = {kSsdUuid};
        fixture::WriteSpaceBlock("/dev/sdd", block);
        fixture::MakeDirs("/tmp/space");
        fixture::WriteSpaceMap({{"/dev/md5", "@ssd_cache:cache_1", {{"/dev/md5", "raid1", kSsdUuid}}, {}, {}}});
        fixture::WriteFile(VSPACE_LAYER_FILE, kCacheLine);
        // The entry is installed only after the layer file and space map exist, and the cache
        // device joins md5 to sdc the way the layer file line describes.
        fixture::InstallFlashCache({Entry(raidUuid)});
        fixture::AddCacheDevice({"/dev/mapper/cachedev_0", "/dev/md5", "/dev/sdc"});
    }
};

} // namespace

TEST_F(FlashCache, MaxSizeByDevicesLimitAndMemory)
{
    constexpr uint64_t kHuge = 1ULL << 62;
    struct Case {
        const char *szName;
        const char *szMaxCacheGb; // null: absent
        uint64_t ssd, data;
        uint64_t need, served;
        uint64_t size; // KiB
    } cases[] = {
        {"the SSD's size", nullptr, 100 * kGiB, 2048 * kGiB, 0, 0, 100 * kKiBPerGiB},
        {"limited by max_cache_gb", "64", 128 * kGiB, 2048 * kGiB, 0, 0, 64 * kKiBPerGiB},
        {"max_cache_gb of 0 is no limit", "0", 128 * kGiB, 2048 * kGiB, 0, 0, 128 * kKiBPerGiB},
        {"limited by the data", nullptr, 100 * kGiB, 30 * kGiB, 0, 0, 30 * kKiBPerGiB},
        {"a data size of 0 is no limit", nullptr, 100 * kGiB, 0, 0, 0, 100 * kKiBPerGiB},
        {"memory lowers the size", "64", 128 * kGiB, 2048 * kGiB, kHuge, 10 * kGiB, 10 * kKiBPerGiB},
        {"memory serves more than the size", nullptr, 100 * kGiB, 2048 * kGiB, kHuge, 200 * kGiB, 100 * kKiBPerGiB},
    };
    // Each case rewrites the defaults file, both devices and the memory figures, so no value
    // carries over from the case before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        fixture::KeyValues defaults;
        if (c.szMaxCacheGb) {
            defaults["max_cache_gb"] = c.szMaxCacheGb;
        }
        // The file is written even when it is empty, so a max_cache_gb from an earlier case is
        // gone.
        fixture::WriteKeyValues("/etc.defaults/qorvinfo.conf", defaults);
        Device("/dev/mapper/ssd", c.ssd);
        Device("/dev/mapper/data", c.data);
        // With a need of 0, memory never lowers the size; with kHuge, the size falls to the served
        // amount only when that is smaller: 10 GiB against 64 gives 10, but 200 GiB against 100
        // keeps 100.
        fixture::SetFlashCacheMemory(c.need, c.served);
        EXPECT_EQ(c.size, FlashCacheMaxSizeGet("/dev/mapper/ssd", "/dev/mapper/data"));
    }
    // The memory call is asked about the size in bytes.
    fixture::ClearFlashCacheCalls();
    fixture::WriteKeyValues("/etc.defaults/qorvinfo.conf", {{"max_cache_gb", "64"}});
    Device("/dev/mapper/data", 2048 * kGiB);
    FlashCacheMaxSizeGet("/dev/mapper/ssd", "/dev/mapper/data");
    // 64 GiB is 68719476736 bytes: the memory call sees the size after the max_cache_gb and data
    // limits, not the SSD's raw size.
    EXPECT_EQ("RamNeedGet bytes=" + std::to_string(64 * kGiB) + " block=4096", fixture::FlashCacheCalls().at(0));

    // A failed memory call keeps the size; a device without size gives 0.
    fixture::SetFlashCacheMemory(kHuge, 1 * kGiB);
    // The memory figures alone would cut the size to 1 GiB, so getting 64 GiB proves that a failed
    // call is ignored.
    fixture::FlashCacheFail("QORVFlashCacheRamNeedGet");
    EXPECT_EQ(64 * kKiBPerGiB, FlashCacheMaxSizeGet("/dev/mapper/ssd", "/dev/mapper/data"));
    // /dev/mapper/none was never created, so its size cannot be read.
    EXPECT_EQ(0u, FlashCacheMaxSizeGet("/dev/mapper/none", "/dev/mapper/data"));
    EXPECT_TRUE(fixture::SyslogHas("Failed to get size of [/dev/mapper/none]"));
}

// The share of free memory a cache may take is free memory divided by the
// factor (0 or absent: 4). Free memory moves while the test runs, so the
// allowance handed to the library is checked within a margin.
TEST_F(FlashCache, MemoryFactor)
{
    struct Case {
        const char *szFactor;
        uint64_t divisor;
    } cases[] = {{nullptr, 4}, {"0", 4}, {"1", 1}, {"2", 2}};
    // The device sizes stay fixed; only the factor changes from case to case.
    Device("/dev/mapper/ssd", 100 * kGiB);
    Device("/dev/mapper/data", 200 * kGiB);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szFactor ? c.szFactor : "absent");
        fixture::KeyValues defaults;
        if (c.szFactor) {
            defaults["mem_for_cache_factor"] = c.szFactor;
        }
        fixture::WriteKeyValues("/etc.defaults/qorvinfo.conf", defaults);
        fixture::ClearFlashCacheCalls();
        FlashCacheMaxSizeGet("/dev/mapper/ssd", "/dev/mapper/data");
        QORVMEMINFO mem = {};
        ASSERT_EQ(0, QORVSystemMemInfoGet(&mem));
        // meminfo reports KiB, so the sum is multiplied by 1024 to get bytes; for example, 8 GiB
        // available with no factor gives an expected 2 GiB.
        double expected = static_cast<double>((mem.MemFree + mem.Buffers + mem.Cached) * 1024ULL) / c.divisor;
        std::vector<std::string> calls = fixture::FlashCacheCalls();
        // Calls were cleared just before, so the first recorded call is the RAM-need query and the
        // second is CountByMemSize, which carries the allowance.
        ASSERT_EQ(2u, calls.size());
        uint64_t mem2 = 0;
        ASSERT_EQ(1, sscanf(calls[1].c_str(), "CountByMemSize mem=%lu", &mem2)) << calls[1];
        // The window from 0.8 to 1.25 times the expected value absorbs the change in free memory
        // between the library's read and this one.
        EXPECT_GT(mem2, expected * 0.8);
        EXPECT_LT(mem2, expected * 1.25);
    }
}

TEST_F(FlashCache, MatchBySpaceTypeAndAction)
{
    int dummy = 0;
    // Pool, SSD-cache and unused spaces never match, whatever the action, the entry pointer or the
    // last field.
    for (int nType : {SPACE_TYPE_POOL, SPACE_TYPE_SSD_CACHE, SPACE_TYPE_UNUSED}) {
        for (int nAction = 0; nAction <= 11; ++nAction) {
            // The last field is set only for action 0, so these cases also cover that flag.
            VSPACE_MATCH_ARG arg = {nType, &dummy, nAction, nAction == 0};
            EXPECT_EQ(0, FlashCache_Match(&arg)) << "type " << nType << " action " << nAction;
        }
    }
    for (int nType : {SPACE_TYPE_VOLUME, SPACE_TYPE_ISCSI}) {
        for (int nAction = 0; nAction <= 11; ++nAction) {
            // For volumes and iSCSI, a missing entry with the last field at 0 refuses actions 0, 2
            // and 4; an entry, or the last field at 1, lets all twelve actions 0..11 match.
            bool blNeedsEntry = nAction == 0 || nAction == 2 || nAction == 4;
            VSPACE_MATCH_ARG without = {nType, nullptr, nAction, 0};
            VSPACE_MATCH_ARG with = {nType, &dummy, nAction, 0};
            VSPACE_MATCH_ARG create = {nType, nullptr, nAction, 1};
            EXPECT_EQ(blNeedsEntry ? 0 : 1, FlashCache_Match(&without)) << nAction;
            EXPECT_EQ(1, FlashCache_Match(&with)) << nAction;
            EXPECT_EQ(1, FlashCache_Match(&create)) << nAction;
        }
    }
    EXPECT_EQ(0, FlashCache_Match(nullptr));
    EXPECT_EQ(0, FlashCache_Init(0));
}

TEST_F(FlashCache, SsdSpaceOfACacheByReferenceSpacePathOrSsdPath)
{
    // The entry is keyed by "u-sdc"; the queries below never use the key, only the reference, the
    // space path or the SSD path.
    LayOutCachedVolume("u-sdc");
    struct Case {
        const char *szName;
        SSD_CACHE_QUERY query;
        int ret;
    } cases[] = {
        {"by reference", {"/volume1", nullptr, nullptr}, 0},
        {"by space path", {nullptr, "/dev/sdc", nullptr}, 0},
        {"by SSD space path", {nullptr, nullptr, "/dev/md5"}, 0},
        {"a volume without cache", {"/volume2", nullptr, nullptr}, -1},
        {"an SSD path of no space", {nullptr, nullptr, "/dev/md9"}, -1},
        {"nothing asked", {nullptr, nullptr, nullptr}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        Spaces spaces;
        // Any one of the three query fields is enough; with none set, the call fails.
        ASSERT_EQ(c.ret, QORVSpaceSsdCacheInfoGet(&c.query, &spaces.p));
        if (c.ret == 0) {
            ASSERT_NE(nullptr, spaces.p);
            EXPECT_STREQ("/dev/md5", spaces.p->szPath);
            EXPECT_EQ(SPACE_TYPE_SSD_CACHE, spaces.p->nType);
            // A hit is a one-item list holding md5 as an SSD-cache space, whichever field found
            // it.
            EXPECT_EQ(nullptr, spaces.p->pNext);
        } else {
            // On failure, the out pointer is left null, so the destructor gets nothing to free.
            EXPECT_EQ(nullptr, spaces.p);
        }
    }
    EXPECT_EQ(-1, QORVSpaceSsdCacheInfoGet(nullptr, nullptr));
    // A cache device the library no longer knows.
    fixture::InstallFlashCache({Entry("u-sdc")});
    SSD_CACHE_QUERY query = {"/volume1", nullptr, nullptr};
    Spaces spaces;
    EXPECT_EQ(-1, QORVSpaceSsdCacheInfoGet(&query, &spaces.p));
}

TEST_F(FlashCache, ChangeReKeysTheEntryAndTheSsdSuperBlock)
{
    // Keying the entry by "old-uuid" puts that string in both the entry and the SSD super block's
    // reference.
    LayOutCachedVolume("old-uuid");
    SPACE_INFO space = DiskSpace("/dev/sdc", "/volume1");
    VSPACE_CHANGE_ARG arg = {VSPACE_CHANGE_RAID_UUID, &space, "old-uuid", "new-uuid", nullptr};
    // The re-key changes only the key: the reference and settings[0] stay as they were.
    ASSERT_EQ(0, FlashCache_Change(&arg));
    std::vector<fixture::CacheConf> conf = fixture::FlashCacheConf();
    ASSERT_EQ(1u, conf.size());
    EXPECT_EQ("new-uuid", conf[0].raidUuid);
    EXPECT_EQ("/volume1", conf[0].reference);
    EXPECT_EQ(7, conf[0].settings[0]);
    // Both searches run over the same area, so the super block holds the new UUID and no copy of
    // the old one.
    std::string block = fixture::ReadSpaceBlockArea("/dev/sdd", 1400);
    EXPECT_NE(std::string::npos, block.find("new-uuid")) << "the SSD space names the new UUID";
    EXPECT_EQ(std::string::npos, block.find("old-uuid"));
    std::vector<std::string> calls = fixture::FlashCacheCalls();
    ASSERT_FALSE(calls.empty());
    // The delete of the old key is the second-to-last library call; one more call follows it.
    EXPECT_EQ("ConfigDelete kind=2 key=old-uuid", calls[calls.size() - 2]);

    // A new reference path goes into the entry found by the space's UUID.
    fixture::InstallFlashCache({Entry("/dev/sdc")});
    VSPACE_CHANGE_ARG reference = {VSPACE_CHANGE_REFERENCE, &space, nullptr, nullptr, "/volume3"};
    ASSERT_EQ(0, FlashCache_Change(&reference));
    EXPECT_EQ("/volume3", fixture::FlashCacheConf().at(0).reference);
    EXPECT_EQ("/dev/sdc", fixture::FlashCacheConf().at(0).raidUuid);

    // The string is exactly QORV_BLOCK_REFERENCE_SIZE characters long, which the change refuses as
    // too long.
    const std::string longUuid(QORV_BLOCK_REFERENCE_SIZE, 'u');
    struct Bad {
        const char *szName;
        VSPACE_CHANGE_ARG arg;
        int ret;
        const char *szLog;
    } bad[] = {
        {"no flags", {0, &space, nullptr, nullptr, nullptr}, -1, "bad parameters"},
        {"other flags only", {4, &space, nullptr, nullptr, nullptr}, 0, nullptr},
        {"no new reference",
         {VSPACE_CHANGE_REFERENCE, &space, nullptr, nullptr, nullptr},
         -1,
         "please provide szNewReferencePath"},
        {"no new UUID",
         {VSPACE_CHANGE_RAID_UUID, &space, "/dev/sdc", nullptr, nullptr},
         -1,
         "please provide RAID UUID (old: /dev/sdc, new: )"},
        {"no entry", {VSPACE_CHANGE_RAID_UUID, &space, "gone", "new", nullptr}, -1, "Failed to get cache config"},
        {"a new UUID the SSD super block cannot hold",
         {VSPACE_CHANGE_RAID_UUID, &space, "/dev/sdc", longUuid.c_str(), nullptr},
         -1,
         "RAID UUID too long"},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.szName);
        // The copy exists because FlashCache_Change takes a non-const pointer and the table is
        // iterated by const reference.
        VSPACE_CHANGE_ARG a = b.arg;
        EXPECT_EQ(b.ret, FlashCache_Change(&a));
        if (b.szLog) {
            EXPECT_TRUE(fixture::SyslogHas(b.szLog));
        }
    }
    // The entry installed at the reference step survives every refused change still keyed by
    // /dev/sdc.
    EXPECT_EQ("/dev/sdc", fixture::FlashCacheConf().at(0).raidUuid) << "refused changes change nothing";
}

TEST_F(FlashCache, LoadFromTheSsdSpaceAndStatus)
{
    // The entry's key is the space path /dev/sdc, as the load looks it up.
    LayOutCachedVolume("/dev/sdc");
    fixture::ClearFlashCacheCalls();
    SPACE_INFO space = DiskSpace("/dev/sdc", "/volume1");
    PQLIBSZHASH psh = nullptr;
    ASSERT_EQ(0, QORVVirtualSpaceCommonInputGet(&space, nullptr, &psh));
    void *pConf = FlashCache_ConfGet();
    ASSERT_NE(nullptr, pConf);
    char szDev[128] = {};
    // The layout already holds cachedev_0, and the load builds cachedev_1; the device is returned
    // both in the buffer and under FCACHE in the hash.
    ASSERT_EQ(0, VSpaceOpLoadOrCreate(&gVSpaceImplTable[0], "/dev/sdc", &space, "/dev/sdc", pConf, &psh, szDev,
                                      sizeof(szDev)));
    EXPECT_STREQ("/dev/mapper/cachedev_1", szDev);
    EXPECT_STREQ("/dev/mapper/cachedev_1", QLIBCSzHashGetValue(psh, "FCACHE"));
    // The Create call's size must equal the size rule for md5 over sdc, which proves that the SSD
    // device came from the UUID lookup.
    uint64_t md5KiB = FlashCacheMaxSizeGet("/dev/md5", "/dev/sdc");
    std::vector<std::string> calls = fixture::FlashCacheCalls();
    EXPECT_NE(calls.end(),
              std::find(calls.begin(), calls.end(),
                        "Create ssd=/dev/md5 data=/dev/sdc size=" + std::to_string(md5KiB) + " settings=7,0,0,0"))
        << "loaded on the SSD space found by its UUID";

    // A device the caller's buffer cannot take whole: the cache built is
    // taken down again rather than its device handed up cut.
    VSPACE_OP_ARG again = {"/dev/sdc", &space, static_cast<FLASHCACHE_CONF *>(pConf)};
    // "/dev/mapper/cachedev_N" does not fit 8 bytes.
    char szShort[8] = {};
    fixture::ClearFlashCacheCalls();
    // The error code is reset so that ERR_BUFFER_SIZE is known to come from this load.
    QLIBCErrSetCode(0);
    EXPECT_EQ(-1, FlashCache_Load(&again, szShort, sizeof(szShort)));
    EXPECT_EQ(ERR_BUFFER_SIZE, QLIBCErrGet());
    calls = fixture::FlashCacheCalls();
    ASSERT_FALSE(calls.empty());
    // rfind at position 0 is a prefix test: the last library call deleted the cache just created.
    EXPECT_EQ(0u, calls.back().rfind("Delete dev=/dev/mapper/cachedev_", 0)) << calls.back();
    FlashCache_ConfFree(pConf);

    int blAlive = 0;
    VSPACE_OP_ARG status = {"/dev/mapper/cachedev_1", &space, nullptr};
    // Status takes the device path: cachedev_1 from the load is alive, and cachedev_7 is unknown
    // and logged.
    EXPECT_EQ(0, FlashCache_Status(&status, &blAlive));
    EXPECT_EQ(1, blAlive);
    VSPACE_OP_ARG gone = {"/dev/mapper/cachedev_7", &space, nullptr};
    EXPECT_EQ(-1, FlashCache_Status(&gone, &blAlive));
    EXPECT_TRUE(fixture::SyslogHas("no flashcache found for space [/dev/mapper/cachedev_7]"));

    // An entry whose SSD space is gone cannot be loaded.
    fixture::CacheConf lost = Entry("/dev/sdc");
    // No RAID carries the UUID "gone", so the SSD lookup fails before any cache is built and the
    // load reports ERR_STEP_FAILED.
    lost.ssdSpaceUuid = "gone";
    fixture::InstallFlashCache({lost});
    pConf = FlashCache_ConfGet();
    QLIBCErrSetCode(0);
    FLASHCACHE_CONF *pEntry = static_cast<FLASHCACHE_CONF *>(pConf);
    VSPACE_OP_ARG load = {"/dev/sdc", &space, pEntry};
    EXPECT_EQ(-1, FlashCache_Load(&load, szDev, sizeof(szDev)));
    EXPECT_EQ(ERR_STEP_FAILED, QLIBCErrGet());
    EXPECT_TRUE(fixture::SyslogHas("No SSD Cache space found, UUID: gone"));
    FlashCache_ConfFree(pConf);
    QLIBCSzHashFree(psh);
}
