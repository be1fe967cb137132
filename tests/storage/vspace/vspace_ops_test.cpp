// Layer operations over the SSD-cache layer and its recording library: the
// can-do check, creating and deleting a cache on a volume with the line of
// the layer file and the archive copy, failures that keep the layer file,
// deleting every layer, and the stack-wide resize and change steps.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_flashcache.h"
#include "qlib_err.h"
#include "qorv_flashcache.h"
#include "qorv_vspace.h"

namespace
{

// One GiB in bytes. The SSD's 100 GiB appears in the recorded create call as size=104857600, which
// is 100 * kGiB / 1024.
constexpr unsigned long long kGiB = 1ULL << 30;

// A volume on a whole disk: its UUID is its path, so no tool is asked.
SPACE_INFO DiskSpace(const char *szPath, const char *szReference, int nType = SPACE_TYPE_VOLUME)
{
    SPACE_INFO space{};
    snprintf(space.szPath, sizeof(space.szPath), "%s", szPath);
    snprintf(space.szDevice, sizeof(space.szDevice), "%s", szPath);
    snprintf(space.szReference, sizeof(space.szReference), "%s", szReference);
    // The type parameter lets the can-do cases try space types other than a volume with the same
    // device.
    space.nType = nType;
    space.nKind = SPACE_KIND_DISK;
    return space;
}

// The library entry for /dev/sdc. raidUuid equals the data disk's path because a disk volume's
// UUID is its path, and settings 1 to 4 come back in the recorded calls as "settings=1,2,3,4".
fixture::CacheConf VolumeCache()
{
    fixture::CacheConf c;
    c.raidUuid = "/dev/sdc";
    c.ssdSpaceUuid = "ssd-uuid";
    c.ssdDevice = "/dev/sdd";
    c.dataDevice = "/dev/sdc";
    c.reference = "/volume1";
    c.settings[0] = 1;
    c.settings[1] = 2;
    c.settings[2] = 3;
    c.settings[3] = 4;
    return c;
}

// kOtherLine is another space's line that every write must leave in place. kCacheLine is the exact
// line a cache create on /dev/sdc is expected to append.
const std::string kOtherLine = "/dev/sde=\"SPACE:/dev/sde,FCACHE:/dev/mapper/cachedev_9,REFERENCE:/volume5\"\n";
const std::string kCacheLine = "/dev/sdc=\"SPACE:/dev/sdc,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1\"\n";

// The calls of the library that build, store or remove something.
std::vector<std::string> Changes()
{
    std::vector<std::string> changes;
    for (const std::string &call : fixture::FlashCacheCalls()) {
        // rfind(prefix, 0) == 0 tests whether the call starts with the prefix, and the break
        // counts each call once. StatGet is kept as well, so the order query-then-delete is
        // checked for a delete.
        for (const char *prefix : {"Create", "ConfigSet", "ConfigDelete", "Delete", "StatGet"}) {
            if (call.rfind(prefix, 0) == 0) {
                changes.push_back(call);
                break;
            }
        }
    }
    return changes;
}

class VSpaceOps : public ::testing::Test
{
  protected:
    // Each test starts with SSD cache support on, a 2048 GiB data disk sdc, a 100 GiB SSD sdd, the
    // /etc/space directory, and a library holding the one entry for /volume1.
    void SetUp() override
    {
        ASSERT_TRUE(fixture::InSandbox());
        fixture::WriteKeyValues("/etc.defaults/qorvinfo.conf", {{"support_ssd_cache", "yes"}});
        fixture::Disk data = fixture::HealthyDisk("sdc");
        data.sizeBytes = 2048 * kGiB;
        fixture::AddDisk(data);
        fixture::Disk ssd = fixture::HealthyDisk("sdd");
        ssd.sizeBytes = 100 * kGiB;
        fixture::AddDisk(ssd);
        fixture::MakeDirs("/etc/space");
        fixture::InstallFlashCache({VolumeCache()});
    }
};

} // namespace

TEST_F(VSpaceOps, CanDoByActionLayerAndStack)
{
    enum Stack { kNone, kSame, kOther };
    // 42 is what flag holds when the call never writes it. Most refusals leave it, but "create
    // over the same layer" and the refusals for present layers write 0.
    const int kUntouched = 42;
    struct Case {
        const char *szName;
        Stack stack;
        bool support;
        bool entry;
        int nType;
        int nId;
        int nAction;
        int ret;
        int err;
        // ret 1 allows and 0 refuses. A refusal with err 0 ("present without the layer") is an
        // answer, not an error. Id 0 skips the support and type checks, so type 8 passes, but it
        // still refuses when layers are present. Id 7 sets all three table ids. Id 3 gives
        // ERR_NO_ITEM here, while the look-ups give ERR_BAD_PARAMETER for it.
        int flag;
    } cases[] = {
        {"create on a bare volume", kNone, true, false, 1, 1, 0, 1, 0, 1},
        {"delete on a bare volume", kNone, true, false, 1, 1, 1, 1, 0, 0},
        {"load needs the space's entry", kNone, true, false, 1, 1, 2, 0, ERR_LAYER_MISFIT, kUntouched},
        {"load with the entry", kNone, true, true, 1, 1, 2, 1, 0, 1},
        {"action 3", kNone, true, false, 1, 1, 3, 1, 0, 0},
        {"present without the layer", kNone, true, true, 1, 1, 4, 0, 0, 1},
        {"action 5", kNone, true, false, 1, 1, 5, 1, 0, 1},
        {"action 6", kNone, true, false, 1, 1, 6, 1, 0, 0},
        {"action 7", kNone, true, false, 1, 1, 7, 1, 0, 1},
        {"action 8", kNone, true, false, 1, 1, 8, 1, 0, 1},
        {"action 9", kNone, true, false, 1, 1, 9, 1, 0, 0},
        {"resize of a bare volume", kNone, true, false, 1, 1, 10, 1, 0, 0},
        {"action 11", kNone, true, false, 1, 1, 11, 1, 0, 0},
        {"action 12", kNone, true, false, 1, 1, 12, 0, ERR_BAD_PARAMETER, kUntouched},
        {"action -1", kNone, true, false, 1, 1, -1, 0, ERR_BAD_PARAMETER, kUntouched},
        {"create over the same layer", kSame, true, true, 1, 1, 0, 0, ERR_FILE_EXISTS, 0},
        {"create over another layer", kOther, true, false, 1, 1, 0, 0, ERR_LAYERS_PRESENT, 0},
        {"delete with the layer", kSame, true, true, 1, 1, 1, 1, 0, 1},
        {"present with the layer", kSame, true, true, 1, 1, 4, 1, 0, 1},
        {"a cache cannot follow a resize", kSame, true, true, 1, 1, 10, 1, 0, 1},
        {"not supported here", kNone, false, true, 1, 1, 0, 0, ERR_NOT_SUPPORTED, kUntouched},
        {"an SSD cache space takes no cache", kNone, true, true, 8, 1, 0, 0, ERR_LAYER_MISFIT, kUntouched},
        {"an unused space takes no cache", kNone, true, true, 16, 1, 1, 0, ERR_LAYER_MISFIT, kUntouched},
        {"a space without UUID", kNone, true, true, 4, 1, 0, 0, ERR_STEP_FAILED, kUntouched},
        {"id 0 skips the layer's checks", kNone, false, false, 8, 0, 0, 1, 0, 1},
        {"id 0 with layers", kSame, false, false, 1, 0, 0, 0, ERR_LAYERS_PRESENT, 0},
        {"id 0, present", kSame, false, false, 1, 0, 4, 0, 0, 1},
        {"id 7, present with any layer", kOther, false, false, 1, 7, 4, 1, 0, 1},
        {"id 7, create over a layer", kOther, false, false, 1, 7, 0, 0, ERR_FILE_EXISTS, 0},
        {"id 7, bad action", kNone, false, false, 1, 7, 12, 0, ERR_BAD_PARAMETER, kUntouched},
        {"an id of no layer", kNone, true, true, 1, 3, 0, 0, ERR_NO_ITEM, kUntouched},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        // Each case rewrites the support flag and the library's entries, so no case depends on the
        // one before it.
        fixture::WriteKeyValues("/etc.defaults/qorvinfo.conf", {{"support_ssd_cache", c.support ? "yes" : "no"}});
        fixture::InstallFlashCache(c.entry ? std::vector<fixture::CacheConf>{VolumeCache()}
                                           : std::vector<fixture::CacheConf>{});
        // kOtherLine is always in the file, so a cache on another space never counts as a layer of
        // /dev/sdc.
        std::string layers = kOtherLine;
        if (c.stack == kSame) {
            layers += kCacheLine;
        } else if (c.stack == kOther) {
            // kOther gives /dev/sdc a snapshot layer but no cache, which makes a cache create meet
            // "another layer".
            layers += "/dev/sdc=\"SPACE:/dev/sdc,SNAPSHOT_ORG:/dev/mapper/vol1-origin,REFERENCE:/volume1\"\n";
        }
        fixture::WriteFile(VSPACE_LAYER_FILE, layers);
        SPACE_INFO space = DiskSpace("/dev/sdc", "/volume1", c.nType);
        int flag = kUntouched;
        // Cleared so that an expected error of 0 shows this call set nothing.
        QLIBCErrSetCode(0);
        EXPECT_EQ(c.ret, QORVVirtualSpaceCanDo(&space, c.nAction, c.nId, &flag));
        EXPECT_EQ(c.err, QLIBCErrGet());
        EXPECT_EQ(c.flag, flag);
    }
    EXPECT_TRUE(fixture::SyslogHas("bad action (12) [/dev/sdc]"));
    // A null space fails at once. The flag pointer is null too, since nothing is written.
    EXPECT_EQ(-1, QORVVirtualSpaceCanDo(nullptr, 0, 1, nullptr));
}

TEST_F(VSpaceOps, CacheCreatedAndDeletedOnAVolume)
{
    fixture::WriteFile(VSPACE_LAYER_FILE, kOtherLine);
    SPACE_INFO space = DiskSpace("/dev/sdc", "/volume1");
    char szTop[128] = {};
    // With no entry passed in, the create takes the library's entry for the space. It hands the
    // new top device back both in szTop and in space.szTopDevice.
    ASSERT_EQ(0, QORVVirtualSpaceCreate(&space, VSPACE_ID_FCACHE, nullptr, szTop, sizeof(szTop)));
    EXPECT_STREQ("/dev/mapper/cachedev_0", szTop);
    EXPECT_STREQ("/dev/mapper/cachedev_0", space.szTopDevice);
    EXPECT_STREQ("", space.szSnapOrigin);
    // The device is built before its entry is stored, and both use the entry's SSD, data device,
    // reference and settings.
    EXPECT_EQ((std::vector<std::string>{
                  "Create ssd=/dev/sdd data=/dev/sdc size=104857600 settings=1,2,3,4",
                  "ConfigSet /dev/sdc|ssd-uuid|/dev/sdd|/dev/sdc|/volume1|1,2,3,4",
              }),
              Changes());
    EXPECT_EQ(kOtherLine + kCacheLine, fixture::ReadFile(VSPACE_LAYER_FILE));
    // The archive file ends up byte for byte the same as the layer file after the write.
    EXPECT_EQ(fixture::ReadFile(VSPACE_LAYER_FILE), fixture::ReadFile(VSPACE_LAYER_ARCHIVE_FILE));
    ASSERT_EQ(1u, fixture::CacheDevices().size());

    // Cleared so that Changes() shows only what the delete does.
    fixture::ClearFlashCacheCalls();
    ASSERT_EQ(0, QORVVirtualSpaceDelete(&space, VSPACE_ID_FCACHE, szTop, sizeof(szTop)));
    // After the delete, szTop holds the device the space is left on: its own path.
    EXPECT_STREQ("/dev/sdc", szTop);
    // The statistics are fetched first and handed to the device delete ("stat=given"), then the
    // entry stored under the reference is removed. The StatFree checked below shows the statistics
    // are released.
    EXPECT_EQ((std::vector<std::string>{
                  "StatGet kind=6 key=/dev/mapper/cachedev_0",
                  "Delete dev=/dev/mapper/cachedev_0 stat=given",
                  "ConfigDelete kind=5 key=/volume1",
              }),
              Changes());
    EXPECT_EQ(kOtherLine, fixture::ReadFile(VSPACE_LAYER_FILE)) << "the line goes with the last layer";
    EXPECT_EQ(kOtherLine, fixture::ReadFile(VSPACE_LAYER_ARCHIVE_FILE));
    EXPECT_TRUE(fixture::CacheDevices().empty());
    EXPECT_TRUE(fixture::FlashCacheConf().empty());
    std::vector<std::string> calls = fixture::FlashCacheCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "StatFree"), calls.end());
}

TEST_F(VSpaceOps, FailedCreateKeepsTheLayerFileAndStillReloads)
{
    struct Case {
        const char *szName;
        const char *szFail;
        std::vector<fixture::CacheConf> conf;
        size_t devicesLeft;
    } cases[] = {
        {"the library cannot build the device", "QORVFlashCacheCreate", {VolumeCache()}, 0},
        {"the entry cannot be stored: the device goes again", "QORVFlashCacheConfigSet", {VolumeCache()}, 0},
        {"no entry for the space: nothing to build from", "", {}, 0},
    };
    // Each failure leaves the layer file as it was and no cache device. szTop still gets /dev/sdc,
    // because the layers above are reloaded on the device below. When storing the entry fails, the
    // device already built is removed again.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        fixture::InstallFlashCache(c.conf);
        // An empty name means no call is made to fail; that case fails only because the library
        // has no entry.
        if (*c.szFail) {
            fixture::FlashCacheFail(c.szFail);
        }
        fixture::WriteFile(VSPACE_LAYER_FILE, kOtherLine);
        SPACE_INFO space = DiskSpace("/dev/sdc", "/volume1");
        char szTop[128] = "untouched";
        QLIBCErrSetCode(0);
        EXPECT_EQ(-1, QORVVirtualSpaceCreate(&space, VSPACE_ID_FCACHE, nullptr, szTop, sizeof(szTop)));
        EXPECT_EQ(ERR_STEP_FAILED, QLIBCErrGet());
        EXPECT_STREQ("/dev/sdc", szTop) << "the layers above reloaded on the device below";
        EXPECT_EQ(kOtherLine, fixture::ReadFile(VSPACE_LAYER_FILE));
        EXPECT_EQ(c.devicesLeft, fixture::CacheDevices().size());
        EXPECT_STREQ("", space.szTopDevice);
    }
    // This is checked after the last case, the one with no entry, where the create fails before
    // any Create call.
    EXPECT_TRUE(fixture::SyslogHas("No configuration specified [FlashCache_Create]"));
    std::vector<std::string> calls = fixture::FlashCacheCalls();
    EXPECT_EQ(calls.end(), std::find_if(calls.begin(), calls.end(),
                                        [](const std::string &call) { return call.rfind("Create", 0) == 0; }))
        << "without an entry nothing is built";
}

// A space whose reference or device would forge a line of the layer file
// (naming any space and any layer) is refused before anything is built.
TEST_F(VSpaceOps, ACreateForASpaceThatWouldForgeALineIsRefused)
{
    // A quote and line feed would end the line and start a forged one, a CR would break the line,
    // and a comma would add a pair to the quoted list. Each is refused with ERR_BAD_PARAMETER
    // before any library call, and the layer file stays unchanged.
    struct Case {
        const char *szPath;
        const char *szReference;
    } cases[] = {
        {"/dev/sdc", "/volume1\"\nEVIL=\"SPACE:/dev/md9,HA:/dev/evil"},
        {"/dev/sdc", "/volume1\r"},
        {"/dev/sdc", "/volume1,HA:/dev/evil"},
        {"/dev/sdc\"\nEVIL=\"SPACE:/dev/md9,HA:/dev/evil", "/volume1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szReference);
        fixture::WriteFile(VSPACE_LAYER_FILE, kOtherLine);
        // Cleared per case so that Changes() shows only this case's calls.
        fixture::ClearFlashCacheCalls();
        SPACE_INFO space = DiskSpace(c.szPath, c.szReference);
        char szTop[128] = {};
        QLIBCErrSetCode(0);
        EXPECT_EQ(-1, QORVVirtualSpaceCreate(&space, VSPACE_ID_FCACHE, nullptr, szTop, sizeof(szTop)));
        EXPECT_EQ(ERR_BAD_PARAMETER, QLIBCErrGet());
        EXPECT_EQ(kOtherLine, fixture::ReadFile(VSPACE_LAYER_FILE));
        EXPECT_TRUE(Changes().empty()) << "nothing is built for the space";
        EXPECT_TRUE(fixture::CacheDevices().empty());
    }
}

TEST_F(VSpaceOps, ACreateWithTheCallersEntryAndWithoutLibrary)
{
    // The library has no entries here, so the create can only succeed with the entry the caller
    // passes in. That entry is then stored under its reference.
    fixture::InstallFlashCache({});
    FLASHCACHE_CONF entry = {};
    entry.szSsdSpaceUuid = strdup("ssd-uuid");
    entry.szSsdDevice = strdup("/dev/sdd");
    entry.szRaidUuid = strdup("/dev/sdc");
    entry.szDataDevice = strdup("/dev/sdc");
    entry.szReference = strdup("/volume1");
    SPACE_INFO space = DiskSpace("/dev/sdc", "/volume1");
    char szTop[128] = {};
    EXPECT_EQ(0, QORVVirtualSpaceCreate(&space, VSPACE_ID_FCACHE, &entry, szTop, sizeof(szTop)));
    EXPECT_STREQ("/dev/mapper/cachedev_0", szTop);
    ASSERT_EQ(1u, fixture::FlashCacheConf().size());
    EXPECT_EQ("/volume1", fixture::FlashCacheConf()[0].reference);
    // The test frees the strings itself afterwards, so the caller keeps ownership of the entry's
    // strings.
    for (char *sz :
         {entry.szSsdSpaceUuid, entry.szSsdDevice, entry.szRaidUuid, entry.szDataDevice, entry.szReference}) {
        free(sz);
    }
}

TEST_F(VSpaceOps, WithoutTheLibraryNoCacheIsMade)
{
    // The library stays mapped once a process opened it.
    if (void *pLoaded = dlopen(FLASHCACHE_LIBRARY, RTLD_LAZY | RTLD_NOLOAD)) {
        dlclose(pLoaded);
        GTEST_SKIP() << "the library was opened by an earlier test of this process";
    }
    fixture::RemoveFlashCache();
    SPACE_INFO space = DiskSpace("/dev/sdc", "/volume1");
    char szTop[128] = {};
    // The can-do check still allows a create with no library present.
    EXPECT_EQ(1, QORVVirtualSpaceCanDo(&space, VSPACE_ACTION_CREATE, VSPACE_ID_FCACHE, nullptr))
        << "no configuration is needed to ask for a creation";
    QLIBCErrSetCode(0);
    EXPECT_EQ(-1, QORVVirtualSpaceCreate(&space, VSPACE_ID_FCACHE, nullptr, szTop, sizeof(szTop)));
    EXPECT_EQ(ERR_STEP_FAILED, QLIBCErrGet());
    EXPECT_TRUE(fixture::SyslogHas("Failed to dlopen [/lib/libqorvflashcache.so]"));
    // SetUp writes no layer file, and the failed create does not create one.
    EXPECT_FALSE(fixture::Exists(VSPACE_LAYER_FILE));
}

TEST_F(VSpaceOps, DeleteAllStopsAtTheFirstFailureAndKeepsTheLine)
{
    // Layers are deleted from the top down, so the snapshot origin fails before the cache is
    // reached. The call returns -1, calls nothing in the library, keeps the line, and leaves szBuf
    // untouched.
    SPACE_INFO space = DiskSpace("/dev/sdc", "/volume1");
    // The origin the space records has no device: dmsetup cannot remove it.
    snprintf(space.szSnapOrigin, sizeof(space.szSnapOrigin), "/dev/mapper/vol1-origin");
    const std::string twoLayers =
        "/dev/sdc=\"SPACE:/dev/sdc,FCACHE:/dev/mapper/cachedev_0,SNAPSHOT_ORG:/dev/mapper/vol1-origin,"
        "REFERENCE:/volume1\"\n";
    fixture::AddCacheDevice({"/dev/mapper/cachedev_0", "", "/dev/sdc"});
    fixture::WriteFile(VSPACE_LAYER_FILE, kOtherLine + twoLayers);
    char szBuf[128] = "untouched";
    EXPECT_EQ(-1, QORVVirtualSpaceDeleteAll(&space, szBuf, sizeof(szBuf)));
    EXPECT_TRUE(fixture::SyslogHas("Failed to delete [SNAPSHOT_ORG]"));
    EXPECT_TRUE(Changes().empty()) << "the cache below the failed layer is not touched";
    EXPECT_EQ(kOtherLine + twoLayers, fixture::ReadFile(VSPACE_LAYER_FILE));
    EXPECT_STREQ("untouched", szBuf);

    // A cache the library does not know cannot be deleted either.
    fixture::WriteFile(VSPACE_LAYER_FILE, kOtherLine + kCacheLine);
    fixture::InstallFlashCache({VolumeCache()});
    EXPECT_EQ(-1, QORVVirtualSpaceDeleteAll(&space, szBuf, sizeof(szBuf)));
    EXPECT_EQ(kOtherLine + kCacheLine, fixture::ReadFile(VSPACE_LAYER_FILE));

    // Once the device exists, deleting all layers succeeds. szBuf gets the space's own device, and
    // both the line and the library's entry are removed, even though space.szSnapOrigin is still
    // set. The line decides which layers are deleted.
    fixture::AddCacheDevice({"/dev/mapper/cachedev_0", "", "/dev/sdc"});
    EXPECT_EQ(0, QORVVirtualSpaceDeleteAll(&space, szBuf, sizeof(szBuf)));
    EXPECT_STREQ("/dev/sdc", szBuf);
    EXPECT_EQ(kOtherLine, fixture::ReadFile(VSPACE_LAYER_FILE));
    EXPECT_TRUE(fixture::FlashCacheConf().empty());

    // No layers: nothing removed, the space's own device handed out; a
    // buffer of size 0 is not written at all.
    char guard[4] = {'x', 'y', 'z', 0};
    EXPECT_EQ(0, QORVVirtualSpaceDeleteAll(&space, guard + 1, 0));
    EXPECT_STREQ("xyz", guard);
    EXPECT_EQ(kOtherLine, fixture::ReadFile(VSPACE_LAYER_FILE));
}

TEST_F(VSpaceOps, ResizeAndChangeThroughTheStack)
{
    SPACE_INFO space = DiskSpace("/dev/sdc", "/volume1");
    PQLIBSZHASH psh = nullptr;
    fixture::WriteFile(VSPACE_LAYER_FILE, kCacheLine);
    ASSERT_EQ(0, QORVVirtualSpaceCommonInputGet(&space, nullptr, &psh));
    char szBuf[128] = "untouched";
    // A mask of 0 resizes no layer and hands out the space's path.
    EXPECT_EQ(0, VSpaceOpResize(&space, 0, psh, szBuf, sizeof(szBuf)));
    EXPECT_STREQ("/dev/sdc", szBuf) << "an empty mask hands out the space's path";
    strcpy(szBuf, "untouched");
    // The cache cannot be resized, so the call fails and szBuf is not written. VSpaceOpCanResize
    // gives the same answer: 0 for the cache, 1 for an empty mask.
    EXPECT_EQ(-1, VSpaceOpResize(&space, VSPACE_ID_FCACHE, psh, szBuf, sizeof(szBuf)))
        << "the cache cannot follow a resize";
    EXPECT_STREQ("untouched", szBuf);
    EXPECT_EQ(0, VSpaceOpCanResize(VSPACE_ID_FCACHE));
    EXPECT_EQ(1, VSpaceOpCanResize(0));

    char szUnder[128] = {};
    // HA is absent from the hash, so the device under SNAPSHOT_ORG is the cache, the next present
    // layer down. Under FCACHE there is only the space's own device.
    EXPECT_EQ(0, VSpaceOpUnderPathGet(VSPACE_ID_SNAPSHOT_ORG, psh, szUnder, sizeof(szUnder)));
    EXPECT_STREQ("/dev/mapper/cachedev_0", szUnder) << "a layer sits on the cache below it";
    EXPECT_EQ(0, VSpaceOpUnderPathGet(VSPACE_ID_FCACHE, psh, szUnder, sizeof(szUnder)));
    EXPECT_STREQ("/dev/sdc", szUnder);

    // Unloading above a layer the space lacks leaves the layers below it up.
    fixture::AddCacheDevice({"/dev/mapper/cachedev_0", "", "/dev/sdc"});
    fixture::ClearFlashCacheCalls();
    strcpy(szBuf, "untouched");
    // SNAPSHOT_ORG is missing from the hash. Only the cache lies below it, and unloading above
    // SNAPSHOT_ORG leaves that cache loaded, with szBuf set to /dev/sdc.
    EXPECT_EQ(0, VSpaceOpUnloadAbove("/dev/sdc", &space, VSPACE_ID_SNAPSHOT_ORG, psh, VSPACE_UNLOAD_UNDER, szBuf,
                                     sizeof(szBuf)));
    EXPECT_STREQ("/dev/sdc", szBuf);
    EXPECT_TRUE(Changes().empty()) << "the cache below stays loaded";
    int nMask = 0;
    // psh is passed by address because unloading takes the FCACHE key out of the hash. nMask
    // reports which layers were unloaded.
    EXPECT_EQ(0, VSpaceOpUnloadAll(&space, &psh, szBuf, sizeof(szBuf), &nMask));
    EXPECT_EQ(VSPACE_ID_FCACHE, nMask);
    EXPECT_STREQ("/dev/sdc", szBuf);
    // An unload deletes the device without statistics ("stat=null") and keeps the library's entry
    // and the line, unlike a layer delete.
    EXPECT_EQ((std::vector<std::string>{"Delete dev=/dev/mapper/cachedev_0 stat=null"}), Changes());
    EXPECT_EQ(nullptr, QLIBCSzHashGetValue(psh, "FCACHE"));
    EXPECT_EQ(1u, fixture::FlashCacheConf().size()) << "an unloaded cache keeps its entry";
    EXPECT_EQ(kCacheLine, fixture::ReadFile(VSPACE_LAYER_FILE)) << "and its line";

    EXPECT_EQ(0, VSpaceOpChange(&space, VSPACE_CHANGE_REFERENCE, "/volume3", nullptr, nullptr, VSPACE_ID_SNAPSHOT_ORG))
        << "a layer without a change step is passed over";
    // The cache's change step rewrites the reference in the library's entry.
    EXPECT_EQ(0, VSpaceOpChange(&space, VSPACE_CHANGE_REFERENCE, "/volume3", nullptr, nullptr, VSPACE_ID_FCACHE));
    ASSERT_EQ(1u, fixture::FlashCacheConf().size());
    EXPECT_EQ("/volume3", fixture::FlashCacheConf()[0].reference);
    fixture::FlashCacheFail("QORVFlashCacheConfigGet");
    // With VSPACE_ID_ALL, a failure in the cache's step makes the whole change fail. The log still
    // names /volume1, because the change does not alter space.szReference.
    EXPECT_EQ(-1, VSpaceOpChange(&space, VSPACE_CHANGE_REFERENCE, "/volume4", nullptr, nullptr, VSPACE_ID_ALL))
        << "a failed change is reported";
    EXPECT_TRUE(fixture::SyslogHas("Failed to change on vspace [FCACHE] of space [/volume1]"));
    QLIBCSzHashFree(psh);
}
