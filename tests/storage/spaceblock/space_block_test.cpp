// Space super blocks on stand-in disks: every stored version and byte
// order read back, disks without a block, damaged blocks, and writes that
// put one version-4 block on every disk of a space or, when a disk of the
// space cannot take one, on none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_raid.h"
#include "fixture_spaceblock.h"
#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_spaceblock.h"

namespace
{

// Allocates the block record when the wrapper is built and frees it when the wrapper goes out of
// scope, so every early ASSERT return still releases it.
struct Block {
    QORV_BLOCK *p = QORVSpaceBlockAlloc();
    ~Block() { QORVSpaceBlockFree(p); }
    std::vector<std::string> Uuids() const
    {
        std::vector<std::string> uuids;
        // Reads the array UUID list in index order, which is the order the tests compare against
        // the stored block; the library getter takes an int index.
        for (uint32_t i = 0; i < p->pslRaidUuids->nItem; ++i) {
            uuids.emplace_back(QLIBCSzListGet(p->pslRaidUuids, static_cast<int>(i)));
        }
        return uuids;
    }
};

// Owns a space record for one test and frees it at scope end, along with whatever the test hung on
// it.
struct Space {
    SPACE_INFO *p = QORVSpaceInfoAlloc();
    ~Space() { QORVSpaceInfoFree(p); }
    // Adds an array with these member partitions, in this order.
    void AddArray(const std::string &path, const std::vector<std::string> &members)
    {
        // Members are linked straight through ppTail, in argument order, and the array is appended
        // at the end of pRaidList. The first array added therefore stays first, and so does its
        // first member.
        RAID_INFO *pRaid = QORVRaidInfoAlloc();
        snprintf(pRaid->szPath, sizeof(pRaid->szPath), "%s", path.c_str());
        RAID_DISK **ppTail = &pRaid->pDisks;
        for (const std::string &member : members) {
            RAID_DISK *pDisk = QORVRaidDiskListAlloc();
            snprintf(pDisk->szName, sizeof(pDisk->szName), "%s", member.c_str());
            *ppTail = pDisk;
            ppTail = &pDisk->pNext;
        }
        RAID_LIST **ppList = &p->pRaidList;
        while (*ppList) {
            ppList = &(*ppList)->pNext;
        }
        *ppList = static_cast<RAID_LIST *>(calloc(1, sizeof(RAID_LIST)));
        (*ppList)->pInfo = pRaid;
    }
};

struct List {
    // The push takes &p and may replace the list, so only p is kept and read back.
    PQLIBSZLIST p = QLIBCSzListAlloc(512);
    ~List() { QLIBCSzListFree(p); }
    // The default member initialiser runs before the body, so the list exists before the items are
    // pushed.
    explicit List(const std::vector<std::string> &items = {})
    {
        for (const std::string &item : items) {
            QLIBCSzListPush(&p, item.c_str());
        }
    }
    std::vector<std::string> Items() const
    {
        std::vector<std::string> items;
        for (uint32_t i = 0; i < p->nItem; ++i) {
            items.emplace_back(QLIBCSzListGet(p, static_cast<int>(i)));
        }
        return items;
    }
};

// Adds fields by version: UUIDs from version 2, the reserved value from 3, and the reuse id and
// description from 4. Lower versions keep the defaults, which the read test expects back as zero
// or empty.
fixture::SpaceBlock PoolBlock(uint32_t version)
{
    fixture::SpaceBlock block;
    block.version = version;
    block.spaceType = 4;
    block.reference = "@storage_pool";
    block.hasLvm = 1;
    block.vgPath = "/dev/vg1";
    block.vgUuid = "Abc123-dEf4-5678";
    block.pvCount = 2;
    if (version >= 2) {
        block.raidUuids = {"10111213:14151617:18191a1b:1c1d1e1f", "20212223:24252627:28292a2b:2c2d2e2f"};
    }
    if (version >= 3) {
        block.reserved = 7;
    }
    if (version >= 4) {
        block.reuseSpaceId = "reuse_1";
        block.desc = "pool of the office";
    }
    return block;
}

// A record filled as the block says.
void Fill(QORV_BLOCK *p, const fixture::SpaceBlock &block)
{
    // The reset clears fields and UUIDs left from any earlier use before filling. The UUIDs are
    // then pushed in the block's order, so the list matches the bytes the fixture encodes.
    QORVSpaceBlockReset(p);
    snprintf(p->szMagic, sizeof(p->szMagic), "%s", block.magic.c_str());
    p->nVersion = block.version;
    p->nSpaceType = block.spaceType;
    snprintf(p->szReference, sizeof(p->szReference), "%s", block.reference.c_str());
    snprintf(p->szReuseSpaceId, sizeof(p->szReuseSpaceId), "%s", block.reuseSpaceId.c_str());
    snprintf(p->szDesc, sizeof(p->szDesc), "%s", block.desc.c_str());
    p->nReserved = block.reserved;
    p->blHasLvm = block.hasLvm;
    snprintf(p->szVgPath, sizeof(p->szVgPath), "%s", block.vgPath.c_str());
    snprintf(p->szVgUuid, sizeof(p->szVgUuid), "%s", block.vgUuid.c_str());
    p->nPvCount = block.pvCount;
    for (const std::string &uuid : block.raidUuids) {
        QLIBCSzListPush(&p->pslRaidUuids, uuid.c_str());
    }
}

class SpaceBlock : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Cached disk port state is cleared before the disks are laid out, and again in TearDown,
        // so no test sees another test's disks.
        QORVExternalDiskPortCacheReset();
        fixture::LayOut(fixture::StorageAppliance());
        for (const char *name : {"sda", "sdb", "sdc", "sdd", "sde"}) {
            fixture::AddDisk(fixture::HealthyDisk(name));
        }
    }
    void TearDown() override { QORVExternalDiskPortCacheReset(); }
};

} // namespace

TEST_F(SpaceBlock, EveryVersionAndByteOrderReadsTheSameFields)
{
    struct Case {
        const char *name;
        uint32_t version;
        bool little;
    };
    // Version 1 is checked in both byte orders, while later versions are checked big-endian only.
    for (const Case &c : {Case{"v1 big-endian", 1, false}, Case{"v1 little-endian", 1, true}, Case{"v2", 2, false},
                          Case{"v3", 3, false}, Case{"v4", 4, false}}) {
        SCOPED_TRACE(c.name);
        fixture::SpaceBlock stored = PoolBlock(c.version);
        stored.littleEndian = c.little;
        // The block is written to the whole disk /dev/sdb, but it is read through the partition
        // /dev/sdb3, so reading a partition finds the block of its disk.
        fixture::WriteSpaceBlock("/dev/sdb", stored);
        Block block;
        ASSERT_EQ(QORVSpaceDiskBlockGet("/dev/sdb3", block.p), 1);
        EXPECT_STREQ(block.p->szMagic, "QUORVANE_SUPER_BLOCK");
        EXPECT_EQ(block.p->nVersion, c.version);
        EXPECT_EQ(block.p->nSpaceType, 4u);
        EXPECT_STREQ(block.p->szReference, "@storage_pool");
        EXPECT_EQ(block.p->blHasLvm, 1u);
        EXPECT_STREQ(block.p->szVgPath, "/dev/vg1");
        EXPECT_STREQ(block.p->szVgUuid, "Abc123-dEf4-5678");
        EXPECT_EQ(block.p->nPvCount, 2u);
        EXPECT_EQ(block.Uuids(), stored.raidUuids);
        // Fields that an older version does not store come back as zero or as empty text.
        EXPECT_EQ(block.p->nReserved, c.version >= 3 ? 7u : 0u);
        // Older versions have no reuse identifier or description.
        EXPECT_STREQ(block.p->szReuseSpaceId, c.version == 4 ? "reuse_1" : "");
        EXPECT_STREQ(block.p->szDesc, c.version == 4 ? "pool of the office" : "");
    }
}

TEST_F(SpaceBlock, DisksWithoutABlock)
{
    Block block;
    // A disk with no block returns 0, which is distinct from the -1 of a failed read.
    EXPECT_EQ(QORVSpaceDiskBlockGet("/dev/sda", block.p), 0) << "a fresh disk";

    fixture::SpaceBlock versionZero = PoolBlock(4);
    versionZero.version = 0;
    fixture::WriteSpaceBlock("/dev/sda", versionZero);
    // A block of version 0 counts as no block rather than as damage.
    EXPECT_EQ(QORVSpaceDiskBlockGet("/dev/sda", block.p), 0) << "version 0";

    fixture::SpaceBlock otherMagic = PoolBlock(4);
    otherMagic.magic = "QUORVANE_SUPER_BLOCKX";
    fixture::WriteSpaceBlock("/dev/sda", otherMagic);
    // The magic is compared as a whole, so one extra character after it means no block.
    EXPECT_EQ(QORVSpaceDiskBlockGet("/dev/sda", block.p), 0) << "magic with more after it";

    fixture::WriteSpaceBlock("/dev/sda", PoolBlock(4));
    List disks({"/dev/sda"});
    // Removal overwrites a version-4-sized area with zeros, and a later read then finds no block.
    ASSERT_EQ(QORVSpaceDiskBlockRemove(disks.p), 0);
    EXPECT_EQ(fixture::ReadSpaceBlockArea("/dev/sda", QORV_BLOCK_V4_SIZE), std::string(QORV_BLOCK_V4_SIZE, '\0'));
    EXPECT_EQ(QORVSpaceDiskBlockGet("/dev/sda", block.p), 0) << "a removed block";
}

TEST_F(SpaceBlock, DamagedBlocksFailTheRead)
{
    struct Case {
        const char *name;
        fixture::SpaceBlock block;
    };
    fixture::SpaceBlock future = PoolBlock(4);
    future.version = 5;
    fixture::SpaceBlock hugeCount = PoolBlock(4);
    // A huge UUID count is refused with -1 rather than being read.
    hugeCount.raidCount = 0x7FFFFFFF;
    fixture::SpaceBlock pastBound = PoolBlock(4);
    pastBound.raidCount = QORV_BLOCK_MAX_RAIDS + 1;
    for (const Case &c :
         {Case{"version 5", future}, Case{"count 0x7FFFFFFF", hugeCount}, Case{"count past the bound", pastBound}}) {
        SCOPED_TRACE(c.name);
        fixture::WriteSpaceBlock("/dev/sdc", c.block);
        Block block;
        EXPECT_EQ(QORVSpaceDiskBlockGet("/dev/sdc", block.p), -1);
        // A failed read leaves the UUID list empty, never holding part of the UUIDs.
        EXPECT_EQ(block.p->pslRaidUuids->nItem, 0u);
    }
    // A count the disk's end cuts short fails at the first short read.
    fixture::SpaceBlock three = PoolBlock(4);
    three.raidUuids.push_back("30313233:34353637:38393a3b:3c3d3e3f");
    fixture::WriteSpaceBlock("/dev/sdd", three);
    // The disk is cut 64 bytes past 20480 plus the version-4 size, so the stored UUIDs run past
    // its end and the read returns -1 instead of a partial block.
    ASSERT_EQ(truncate("/dev/sdd", 20480 + QORV_BLOCK_V4_SIZE + 64), 0);
    Block block;
    EXPECT_EQ(QORVSpaceDiskBlockGet("/dev/sdd", block.p), -1);
}

TEST_F(SpaceBlock, FullWidthTextsComeBackTerminated)
{
    fixture::SpaceBlock full = PoolBlock(4);
    // The texts fill their fields with no room for a terminator. The reader keeps the last byte as
    // a terminator, so 256 'r' come back as 255.
    full.reference = std::string(256, 'r');
    full.desc = std::string(512, 'd');
    full.vgUuid = std::string(256, 'u');
    fixture::WriteSpaceBlock("/dev/sda", full);
    Block block;
    ASSERT_EQ(QORVSpaceDiskBlockGet("/dev/sda", block.p), 1);
    EXPECT_EQ(std::string(block.p->szReference), std::string(255, 'r'));
    EXPECT_EQ(std::string(block.p->szDesc), std::string(511, 'd'));
    EXPECT_EQ(std::string(block.p->szVgUuid), std::string(255, 'u'));
}

TEST_F(SpaceBlock, BootDeviceAndUnknownNamesAreRefused)
{
    fixture::AddDisk(fixture::HealthyDisk("qorvboot"));
    Block block;
    // A partition of the boot device, an unknown name, an empty name and a path with ".." are all
    // refused with -1. Only a null name is checked for ERR_BAD_PARAMETER.
    for (const char *disk : {"/dev/qorvboot2", "/dev/xvda", "", "/dev/sda/../sdb"}) {
        SCOPED_TRACE(disk);
        EXPECT_EQ(QORVSpaceDiskBlockGet(disk, block.p), -1);
    }
    EXPECT_EQ(QORVSpaceDiskBlockGet(nullptr, block.p), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST_F(SpaceBlock, VersionThreeWrittenBackIsVersionFour)
{
    fixture::WriteSpaceBlock("/dev/sda", PoolBlock(3));
    Block block;
    ASSERT_EQ(QORVSpaceDiskBlockGet("/dev/sda", block.p), 1);
    List disks({"/dev/sda"});
    // A block read as version 3 is written back as version 4. Its bytes equal the fixture's
    // encoding of the same fields with version 4 and an empty reuse id and description, and the
    // reserved value 7 survives.
    ASSERT_EQ(QORVSpaceDiskBlockSet(disks.p, block.p), 0);

    fixture::SpaceBlock expected = PoolBlock(3);
    expected.version = 4;
    std::string bytes = fixture::SpaceBlockBytes(expected);
    EXPECT_EQ(fixture::ReadSpaceBlockArea("/dev/sda", bytes.size()), bytes);
    Block again;
    ASSERT_EQ(QORVSpaceDiskBlockGet("/dev/sda", again.p), 1);
    EXPECT_EQ(again.p->nVersion, 4u);
    EXPECT_STREQ(again.p->szReuseSpaceId, "");
    EXPECT_STREQ(again.p->szDesc, "");
    EXPECT_EQ(again.p->nReserved, 7u);
    EXPECT_EQ(again.Uuids(), block.Uuids());
}

TEST_F(SpaceBlock, SpaceOfThreeDisksGetsThreeIdenticalBlocks)
{
    Space space;
    space.p->nKind = SPACE_KIND_SIMPLE;
    space.AddArray("/dev/md2", {"/dev/sdc3", "/dev/sda3", "/dev/sdb3"});
    space.AddArray("/dev/md3", {"/dev/sdb4", "/dev/sda4"});
    List disks;
    // The disks from both arrays come back once each, as sda, sdb, sdc rather than in member
    // order. The return value is that count.
    ASSERT_EQ(QORVSpaceDiskEnum(space.p, &disks.p), 3);
    EXPECT_EQ(disks.Items(), (std::vector<std::string>{"/dev/sda", "/dev/sdb", "/dev/sdc"}));

    Block block;
    Fill(block.p, PoolBlock(4));
    // Every disk of the space gets the same bytes. sdd is not a member, so it stays zeroed.
    ASSERT_EQ(QORVSpaceBlockSet(space.p, block.p), 0);
    std::string bytes = fixture::SpaceBlockBytes(PoolBlock(4));
    for (const char *disk : {"/dev/sda", "/dev/sdb", "/dev/sdc"}) {
        EXPECT_EQ(fixture::ReadSpaceBlockArea(disk, bytes.size()), bytes) << disk;
    }
    EXPECT_EQ(fixture::ReadSpaceBlockArea("/dev/sdd", bytes.size()), std::string(bytes.size(), '\0'));

    // The space's block comes from its first array that has one.
    Block read;
    ASSERT_EQ(QORVSpaceBlockGet(space.p, read.p), 1);
    EXPECT_STREQ(read.p->szDesc, "pool of the office");

    // Removal clears the block on each of the three disks, so reading any of them finds none.
    ASSERT_EQ(QORVSpaceBlockRemove(space.p), 0);
    for (const char *disk : {"/dev/sda", "/dev/sdb", "/dev/sdc"}) {
        EXPECT_EQ(QORVSpaceDiskBlockGet(disk, read.p), 0) << disk;
    }
}

TEST_F(SpaceBlock, DiskThatAnArrayAbove100UsesWholeIsSkipped)
{
    fixture::RaidArray whole;
    whole.md = 101;
    whole.level = 1;
    whole.raidDisks = 1;
    whole.members = {{"sdb", "in_sync", ""}};
    // md101 uses sdb whole and md100 uses sdc whole, and only the array above 100 makes its disk
    // be skipped.
    fixture::AddRaid(whole);
    fixture::RaidArray low = whole;
    low.md = 100;
    low.members = {{"sdc", "in_sync", ""}};
    fixture::AddRaid(low);

    Block block;
    Fill(block.p, PoolBlock(4));
    List disks({"/dev/sda", "/dev/sdb", "/dev/sdc"});
    // The skipped disk does not fail the write, which still returns 0 and reaches sda and sdc.
    ASSERT_EQ(QORVSpaceDiskBlockSet(disks.p, block.p), 0);
    Block read;
    EXPECT_EQ(QORVSpaceDiskBlockGet("/dev/sda", read.p), 1);
    EXPECT_EQ(QORVSpaceDiskBlockGet("/dev/sdb", read.p), 0) << "md101 uses sdb whole";
    EXPECT_EQ(QORVSpaceDiskBlockGet("/dev/sdc", read.p), 1) << "md100 is not above 100";
}

TEST_F(SpaceBlock, ABadDiskAnywhereInTheListLeavesEveryDiskAsItWas)
{
    fixture::AddDisk(fixture::HealthyDisk("qorvboot"));
    fixture::MissingDisk("/dev/sdd");
    fixture::WriteSpaceBlock("/dev/sda", PoolBlock(2));
    std::string before = fixture::ReadSpaceBlockArea("/dev/sda", QORV_BLOCK_V4_SIZE + 256);
    Block block;
    Fill(block.p, PoolBlock(4));
    // The boot device, an unknown name and a missing disk each fail the whole write, even as the
    // last entry. sda keeps its version-2 block byte for byte, read over more than a version-4
    // block, and sdb gets none.
    for (const char *bad : {"/dev/qorvboot", "/dev/xvda", "/dev/sdd"}) {
        SCOPED_TRACE(bad);
        List disks({"/dev/sda", "/dev/sdb", bad});
        EXPECT_EQ(QORVSpaceDiskBlockSet(disks.p, block.p), -1);
        EXPECT_EQ(fixture::ReadSpaceBlockArea("/dev/sda", before.size()), before);
        Block read;
        EXPECT_EQ(QORVSpaceDiskBlockGet("/dev/sdb", read.p), 0);
    }
    // A space with a member on the boot device writes nothing either.
    Space space;
    space.p->nKind = SPACE_KIND_SIMPLE;
    space.AddArray("/dev/md2", {"/dev/sdb3", "/dev/qorvboot3"});
    // One member on the boot device fails the space's write, and sdb, the other member, gets no
    // block.
    EXPECT_EQ(QORVSpaceBlockSet(space.p, block.p), -1);
    Block read;
    EXPECT_EQ(QORVSpaceDiskBlockGet("/dev/sdb", read.p), 0);
}

TEST_F(SpaceBlock, ArrayBlockComesFromTheFirstMemberThatHasOne)
{
    fixture::AddDisk(fixture::HealthyDisk("qorvboot"));
    fixture::SpaceBlock second = PoolBlock(4);
    second.desc = "from sdc";
    fixture::WriteSpaceBlock("/dev/sdc", second);
    fixture::SpaceBlock third = PoolBlock(4);
    third.desc = "from sdd";
    fixture::WriteSpaceBlock("/dev/sdd", third);
    Space space;
    space.AddArray("/dev/md2", {"/dev/qorvboot3", "/dev/sda3", "/dev/sdc3", "/dev/sdd3"});
    Block block;
    // The boot partition and sda3 give no block, so the block comes from sdc3, the first member in
    // order that has one; sdd's block is not used.
    ASSERT_EQ(QORVSpaceRaidBlockGet(space.p->pRaidList->pInfo, block.p), 1);
    EXPECT_STREQ(block.p->szDesc, "from sdc");

    Space none;
    none.AddArray("/dev/md3", {"/dev/sda3", "/dev/sdb3"});
    // An array whose members all lack a block gives 0, while a null array gives -1.
    EXPECT_EQ(QORVSpaceRaidBlockGet(none.p->pRaidList->pInfo, block.p), 0);
    EXPECT_EQ(QORVSpaceRaidBlockGet(nullptr, block.p), -1);
}

TEST_F(SpaceBlock, SingleDiskSpaceUsesItsOwnDisk)
{
    fixture::SpaceBlock usb = PoolBlock(4);
    usb.spaceType = 1;
    usb.reference = "/volumeUSB1";
    usb.hasLvm = 0;
    fixture::WriteSpaceBlock("/dev/sde", usb);
    Space space;
    space.p->nKind = SPACE_KIND_DISK;
    // A disk-kind space has no arrays, so its partition path /dev/sde1 maps to the single disk
    // /dev/sde. That disk is where its block is read.
    snprintf(space.p->szPath, sizeof(space.p->szPath), "/dev/sde1");
    List disks;
    ASSERT_EQ(QORVSpaceDiskEnum(space.p, &disks.p), 1);
    EXPECT_EQ(disks.Items(), std::vector<std::string>{"/dev/sde"});
    Block block;
    ASSERT_EQ(QORVSpaceBlockGet(space.p, block.p), 1);
    EXPECT_STREQ(block.p->szReference, "/volumeUSB1");
}
