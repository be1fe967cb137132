// Member superblocks as Debian's mdadm reads them from real version-1.2
// superblocks in the member images (and canned 0.90 output), the UUID of a
// running array, and removal: stop, then wipe exactly the superblocks of
// that array's members, checked byte for byte in the images.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_raid.h"
#include "qlib_err.h"
#include "qorv_raid.h"
#include "raid_records.h"

namespace
{

// Small members keep the image comparisons quick.
constexpr unsigned long long kSmallKiB = 1024;

// The 0.90 examine output of a member of /dev/md0.
const char *kMdadm090 = "/dev/sdb1:\n"
                        "          Magic : a92b4efc\n"
                        "        Version : 0.90.00\n"
                        "           UUID : 6b8b4567:327b23c6:643c9869:66334873 (local to host box)\n"
                        "  Creation Time : Tue Nov 14 22:13:20 2023\n"
                        "     Raid Level : raid1\n"
                        "  Used Dev Size : 2490176 (2.37 GiB 2.55 GB)\n"
                        "     Array Size : 2490176 (2.37 GiB 2.55 GB)\n"
                        "   Raid Devices : 4\n"
                        "  Total Devices : 4\n"
                        "Preferred Minor : 0\n"
                        "\n"
                        "    Update Time : Tue Nov 14 22:15:00 2023\n"
                        "          State : clean\n"
                        " Active Devices : 4\n"
                        "Working Devices : 4\n"
                        " Failed Devices : 0\n"
                        "  Spare Devices : 0\n"
                        "       Checksum : 1c2d3e4f - correct\n"
                        "         Events : 77\n"
                        "\n"
                        "\n"
                        "      Number   Major   Minor   RaidDevice State\n"
                        "this     1       8       17        1      active sync   /dev/sdb1\n"
                        "\n"
                        "   0     0       8        1        0      active sync   /dev/sda1\n"
                        "   1     1       8       17        1      active sync   /dev/sdb1\n";

// Copies the given array description and shrinks each member to kSmallKiB (1024 KiB), so the image
// reads and byte comparisons below stay small.
fixture::RaidArray Small(fixture::RaidArray array)
{
    array.componentKiB = kSmallKiB;
    return array;
}

// Reads the whole member image through its /dev path, so "sdb3" gives the full contents of
// /dev/sdb3 for a byte-for-byte comparison.
std::string Image(const std::string &name)
{
    return fixture::ReadFile("/dev/" + name);
}

// The image with its superblock area wiped.
std::string Wiped(std::string image)
{
    // Zeroes bytes 4096 up to 8192 of a copy of the image and leaves the rest as it was. The image
    // must be at least 8192 bytes long, which the 1024 KiB members give.
    std::fill(image.begin() + 4096, image.begin() + 8192, '\0');
    return image;
}

// "" when the image is as expected, else where it differs.
std::string Differs(const std::string &image, const std::string &expected)
{
    // Returns an empty string on a match, so EXPECT_EQ(Differs(...), "") passes silently and
    // otherwise prints the first place where the images part.
    return image == expected ? "" : fixture::FirstDifference(image, expected);
}

// True when any recorded mdadm call had exactly these arguments. The program name is not part of a
// recorded call, so callers pass only the arguments, such as {"-E", "/dev/sdd3"}.
bool Called(const std::vector<std::string> &args)
{
    for (const auto &call : fixture::ToolCalls("/sbin/mdadm")) {
        if (call == args) {
            return true;
        }
    }
    return false;
}

class RaidSuperblock : public ::testing::Test
{
  protected:
    // Each test starts with no arrays left from an earlier test and with a /proc/devices text for
    // the library to read.
    void SetUp() override
    {
        fixture::RemoveRaids();
        fixture::ProcFile("/proc/devices", fixture::ProcDevicesText());
    }
};

} // namespace

TEST_F(RaidSuperblock, RealVersion12SuperblockOfAMember)
{
    // With the home host set to "box", mdadm's examine output carries the "(local to host box)"
    // remark, and the parser must read past it.
    fixture::MdadmHomeHost("box");
    fixture::RaidArray array = Small(fixture::HealthyRaid5(2));
    fixture::AddRaid(array);
    // What the system reads is mdadm's own examine output, remark included.
    fixture::RunResult examine = fixture::Run({"/sbin/mdadm", "-E", "/dev/sdd3"});
    ASSERT_EQ(examine.exitCode, 0) << examine.err;
    EXPECT_NE(examine.out.find("Name : box:2  (local to host box)"), std::string::npos) << examine.out;

    RAID_SUPERBLOCK sb{};
    // A result of 1 means a superblock was found and parsed. Every field below comes from the real
    // 1.2 superblock that the fixture wrote into the member image.
    ASSERT_EQ(QORVRaidSuperblockGet("/dev/sdd3", &sb), 1);
    EXPECT_EQ(sb.nSbMajor, 1);
    EXPECT_EQ(sb.nSbMinor, 2);
    EXPECT_STREQ(sb.szUuid, array.uuid.c_str());
    EXPECT_STREQ(sb.szMdDevice, "/dev/md2");
    EXPECT_EQ(sb.nLevel, RAID_LEVEL_RAID5);
    EXPECT_EQ(sb.nRaidDisks, 4);
    EXPECT_EQ(sb.nRole, 3);
    EXPECT_EQ(sb.nEvents, 120);
    EXPECT_TRUE(Called({"-E", "/dev/sdd3"}));
}

TEST_F(RaidSuperblock, LevelsRolesAndNamesFromRealSuperblocks)
{
    // mdLevel is the md level number written into the superblock, and nLevel is what the library
    // should map it to. Levels 4 and -4 have no mapping and give 0. A spare in slot "none" has
    // role -1.
    struct Case {
        int mdLevel;
        int nLevel;
        const char *state;
        const char *slot;
        int role;
    } cases[] = {
        {0, RAID_LEVEL_RAID0, "in_sync", "0", 0},
        {1, RAID_LEVEL_RAID1, "in_sync", "1", 1},
        {6, RAID_LEVEL_RAID6, "in_sync", "2", 2},
        {10, RAID_LEVEL_RAID10, "in_sync", "3", 3},
        {-1, RAID_LEVEL_LINEAR, "in_sync", "0", 0},
        {5, RAID_LEVEL_RAID5, "spare", "none", -1},
        {4, 0, "in_sync", "1", 1},
        {-4, 0, "in_sync", "0", 0},
    };
    // Starting at 20 gives each case its own array /dev/md20, /dev/md21, … with a single member
    // /dev/sde20, /dev/sde21, …, so no case reads another case's superblock.
    int md = 20;
    for (const Case &c : cases) {
        fixture::RaidArray array = Small(fixture::HealthyRaid5(md, 9));
        array.level = c.mdLevel;
        array.members = {{"sde" + std::to_string(md), c.state, c.slot}};
        array.name = "box:" + std::to_string(md);
        fixture::AddRaid(array);
        RAID_SUPERBLOCK sb{};
        std::string part = "/dev/sde" + std::to_string(md);
        ASSERT_EQ(QORVRaidSuperblockGet(part.c_str(), &sb), 1) << c.mdLevel;
        EXPECT_EQ(sb.nLevel, c.nLevel) << "md level " << c.mdLevel;
        EXPECT_EQ(sb.nRole, c.role) << "md level " << c.mdLevel;
        EXPECT_EQ(sb.szMdDevice, "/dev/md" + std::to_string(md));
        ++md;
    }
}

TEST_F(RaidSuperblock, PartitionWithoutSuperblockGivesNothing)
{
    // The partition exists but holds no superblock. The call returns 0 and leaves the record's
    // UUID empty.
    fixture::AddPartition("sdf1", 8 << 20);
    RAID_SUPERBLOCK sb{};
    EXPECT_EQ(QORVRaidSuperblockGet("/dev/sdf1", &sb), 0);
    EXPECT_STREQ(sb.szUuid, "");
    EXPECT_EQ(QORVRaidSuperblockGet("/dev/sdz9", &sb), 0) << "mdadm prints nothing for a missing device";
    // Clears the error code so that the check below sees only the code set by the null-device
    // call.
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVRaidSuperblockGet(nullptr, &sb), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST_F(RaidSuperblock, CannedVersion090Output)
{
    // Replaces mdadm with a tool that prints kMdadm090, so this test reads canned text and not a
    // real superblock.
    fixture::FakeTool("/sbin/mdadm", kMdadm090);
    RAID_SUPERBLOCK sb{};
    ASSERT_EQ(QORVRaidSuperblockGet("/dev/sdb1", &sb), 1);
    EXPECT_EQ(sb.nSbMajor, 0);
    EXPECT_EQ(sb.nSbMinor, 90);
    EXPECT_STREQ(sb.szUuid, "6b8b4567:327b23c6:643c9869:66334873");
    EXPECT_STREQ(sb.szMdDevice, "/dev/md0");
    EXPECT_EQ(sb.nLevel, RAID_LEVEL_RAID1);
    EXPECT_EQ(sb.nRaidDisks, 4);
    EXPECT_EQ(sb.nRole, 1) << "from the \"this\" line";
    EXPECT_EQ(sb.nEvents, 77);
    // Exactly one examine call is expected, with no second attempt.
    EXPECT_EQ(fixture::ToolCalls("/sbin/mdadm"), (std::vector<std::vector<std::string>>{{"-E", "/dev/sdb1"}}));
}

TEST_F(RaidSuperblock, LinesTheRecordCannotTakeFailTheRead)
{
    struct Case {
        const char *what;
        std::string output;
        int result;
    } cases[] = {
        {"a replacement member", "    Version : 1.2\n   Device Role : Replacement device 2\n", -1},
        {"a version without a dot", "        Version : 12\n", -1},
        {"an unknown level", "     Raid Level : multipath\n   Device Role : spare\n", 1},
        {"a line without a line end", "     Raid Devices : 6", 1},
        {"a blank line", "\n", 1},
        {"a UUID longer than the record takes", "           UUID : " + std::string(70, 'a') + "\n", -1},
    };
    for (const Case &c : cases) {
        fixture::FakeTool("/sbin/mdadm", c.output);
        RAID_SUPERBLOCK sb{};
        // 99 acts as a sentinel. For the multipath case the check below can then tell that the
        // parser wrote 0, rather than the field merely keeping its zero start.
        sb.nLevel = 99;
        EXPECT_EQ(QORVRaidSuperblockGet("/dev/sdb1", &sb), c.result) << c.what;
        if (c.output.find("multipath") != std::string::npos) {
            EXPECT_EQ(sb.nLevel, 0) << "multipath is no raid5";
            EXPECT_EQ(sb.nRole, -1);
        }
        // The last line lacks a newline but is still parsed, so nRaidDisks becomes 6.
        if (c.output.find("Raid Devices : 6") != std::string::npos) {
            EXPECT_EQ(sb.nRaidDisks, 6);
        }
    }
    EXPECT_TRUE(fixture::SyslogHas("bad device order format: 'Replacement device 2'."));
    EXPECT_TRUE(fixture::SyslogHas("bad version format: '12'."));
    EXPECT_TRUE(fixture::SyslogHas("bad uuid format: '" + std::string(70, 'a') + "'."));
}

TEST_F(RaidSuperblock, UuidOfARunningArray)
{
    fixture::RaidArray array = Small(fixture::HealthyRaid5(2));
    fixture::AddRaid(array);
    char uuid[64];
    // The UUID comes from the examine output of the array's first listed member, /dev/sdd3.
    ASSERT_EQ(QORVRaidUuidGet("/dev/md2", uuid, sizeof(uuid)), 1);
    EXPECT_EQ(std::string(uuid), array.uuid);
    EXPECT_TRUE(Called({"-E", "/dev/sdd3"})) << "the first member of the list is asked";
    // A 9-byte buffer takes 8 characters and the terminator. The call still returns 1 with the
    // UUID cut to its first 8 characters.
    char shortBuf[9];
    ASSERT_EQ(QORVRaidUuidGet("/dev/md2", shortBuf, sizeof(shortBuf)), 1);
    EXPECT_EQ(std::string(shortBuf), array.uuid.substr(0, 8));

    // An inactive array gives 0. This differs from an array without members, which gives -1 with
    // ERR_RAID_NO_MEMBER.
    fixture::AddRaid(fixture::InactiveArray(3));
    EXPECT_EQ(QORVRaidUuidGet("/dev/md3", uuid, sizeof(uuid)), 0);

    fixture::RaidArray empty = Small(fixture::HealthyRaid5(4, 7));
    empty.members.clear();
    fixture::AddRaid(empty);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVRaidUuidGet("/dev/md4", uuid, sizeof(uuid)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_RAID_NO_MEMBER);

    // The members have no superblocks. The read of the member sdc8 returns 0, and the UUID lookup
    // turns that into -1 with a log line that names both the disk and the array.
    fixture::RaidArray bare = Small(fixture::Raid0MissingMember(5, 8));
    bare.uuid.clear(); // members without superblocks
    fixture::AddRaid(bare);
    EXPECT_EQ(QORVRaidUuidGet("/dev/md5", uuid, sizeof(uuid)), -1);
    EXPECT_TRUE(fixture::SyslogHas("Disk [/dev/sdc8] in RAID [/dev/md5] has no RAID superblock, ret=0"));
    // /dev/sda3 is a partition, not an array, so the UUID lookup gives -1.
    EXPECT_EQ(QORVRaidUuidGet("/dev/sda3", uuid, sizeof(uuid)), -1);
}

TEST_F(RaidSuperblock, StopRunsMdadmWithTheArray)
{
    fixture::AddRaid(Small(fixture::HealthyRaid5(2)));
    // Success returns 0 and runs mdadm -S once with the array path. The array is then no longer
    // detected.
    EXPECT_EQ(QORVRaidStop("/dev/md2"), 0);
    EXPECT_EQ(fixture::ToolCalls("/sbin/mdadm"), (std::vector<std::vector<std::string>>{{"-S", "/dev/md2"}}));
    EXPECT_EQ(QORVRaidIsDetected("/dev/md2"), 0) << "a stopped array no longer runs";

    // "*" makes every stop exit with 1. The call returns -1 and logs the array name, even for
    // /dev/md10, which was never added.
    fixture::MdadmStopResult("*", 1);
    EXPECT_EQ(QORVRaidStop("/dev/md10"), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to mdadm stop '/dev/md10'"));
    EXPECT_EQ(QORVRaidStop(nullptr), -1);
}

TEST_F(RaidSuperblock, FailingStopWipesNothing)
{
    fixture::RaidArray array = Small(fixture::HealthyRaid5(2));
    fixture::AddRaid(array);
    // The members are listed in /proc/partitions so that a wipe could find them. The test then
    // shows that a failed stop leads to no wipe at all.
    fixture::ProcPartitions({"sda3", "sdb3", "sdc3", "sdd3"});
    std::vector<std::string> before;
    for (const auto &m : array.members) {
        before.push_back(Image(m.name));
    }
    fixture::MdadmStopResult("/dev/md2", 1);
    Info info;
    ASSERT_EQ(QORVRaidInfoGet("/dev/md2", &info.p), 1);
    EXPECT_EQ(QORVRaidRemove(info.p), -1);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(Differs(Image(array.members[i].name), before[i]), "") << array.members[i].name;
    }
    // No mdadm call may start with --zero-superblock once the stop has failed.
    for (const auto &call : fixture::ToolCalls("/sbin/mdadm")) {
        EXPECT_NE(call.front(), "--zero-superblock");
    }
    // The array still runs, because the stop failed.
    EXPECT_EQ(QORVRaidIsDetected("/dev/md2"), 1);
}

TEST_F(RaidSuperblock, RemovalWipesOnlyTheSuperblocksOfThatArray)
{
    fixture::AddDisk(fixture::HealthyDisk("sda"));
    // md2 uses the partitions ending in 3, and md10 uses those ending in 5 on the same disks. The
    // wipe must choose partitions by array, not by disk.
    fixture::RaidArray md2 = Small(fixture::HealthyRaid5(2, 3));
    fixture::RaidArray md10 = Small(fixture::DegradedRaid1Resyncing(10, 5));
    fixture::AddRaid(md2);
    fixture::AddRaid(md10);
    // The whole disk "sda" is listed too but is not imaged. Only partitions take part in the byte
    // comparison.
    std::vector<std::string> parts = {"sda", "sda3", "sda5", "sdb3", "sdb5", "sdc3", "sdd3"};
    fixture::ProcPartitions(parts);
    std::map<std::string, std::string> before;
    for (const std::string &name : parts) {
        if (name != "sda") {
            before[name] = Image(name);
        }
    }

    Info info;
    ASSERT_EQ(QORVRaidInfoGet("/dev/md2", &info.p), 1);
    EXPECT_EQ(QORVRaidRemove(info.p), 0);

    for (const auto &[name, image] : before) {
        // A name ending in '3' marks an md2 member. Its image must equal the original with bytes
        // 4096 to 8192 zeroed, and it alone may get a --zero-superblock call.
        bool blMember = name.back() == '3';
        EXPECT_EQ(Differs(Image(name), blMember ? Wiped(image) : image), "")
            << name << (blMember ? " should have lost its superblock" : " belongs to md10 and should be untouched");
        EXPECT_EQ(Called({"--zero-superblock", "/dev/" + name}), blMember) << name;
    }
    // The first mdadm call examines /dev/sdd3. The array's UUID is read before the stop, while the
    // members still hold their superblocks.
    EXPECT_EQ(fixture::ToolCalls("/sbin/mdadm").front(), (std::vector<std::string>{"-E", "/dev/sdd3"}));
    EXPECT_TRUE(Called({"-S", "/dev/md2"}));
    EXPECT_TRUE(fixture::SyslogHas("[Info] clean RAID superblock of /dev/md2"));
    EXPECT_TRUE(fixture::SyslogHas("[Info] Clean RAID superblock on '/dev/sdb3'"));
    EXPECT_EQ(QORVRaidIsDetected("/dev/md2"), 0);
    EXPECT_EQ(QORVRaidIsDetected("/dev/md10"), 1);
    RAID_SUPERBLOCK sb{};
    // After the wipe, an md2 member reads as having no superblock, while an md10 member still
    // reads as one.
    EXPECT_EQ(QORVRaidSuperblockGet("/dev/sda3", &sb), 0);
    EXPECT_EQ(QORVRaidSuperblockGet("/dev/sda5", &sb), 1);
}

TEST_F(RaidSuperblock, WipeGoesOnPastAPartitionItCannotWipe)
{
    fixture::RaidArray array = Small(fixture::HealthyRaid5(2));
    fixture::AddRaid(array);
    fixture::ProcPartitions({"sda3", "sdb3", "sdc3", "sdd3"});
    std::string sdb3 = Image("sdb3");
    // Only the wipe of /dev/sdb3 is made to fail, with exit code 1.
    fixture::MdadmZeroResult("/dev/sdb3", 1);

    Info info;
    ASSERT_EQ(QORVRaidInfoGet("/dev/md2", &info.p), 1);
    QLIBCErrSetCode(0);
    // The wipe goes on to the other members, and the removal as a whole still reports -1 with
    // ERR_STEP_FAILED.
    EXPECT_EQ(QORVRaidRemove(info.p), -1) << "a member left with its superblock would assemble again";
    EXPECT_EQ(QLIBCErrGet(), ERR_STEP_FAILED);
    EXPECT_TRUE(fixture::SyslogHas("Failed to clean suerblock of '/dev/sdb3'"));
    RAID_SUPERBLOCK sb{};
    for (const char *name : {"/dev/sda3", "/dev/sdc3", "/dev/sdd3"}) {
        EXPECT_EQ(QORVRaidSuperblockGet(name, &sb), 0) << name << " was not wiped";
    }
    // The partition whose wipe failed is left byte for byte as it was.
    EXPECT_EQ(Differs(Image("sdb3"), sdb3), "");

    // Asked alone, the wipe reports the same.
    EXPECT_EQ(QORVRaidCleanSuperblock(info.p, array.uuid.c_str()), -1);
    // A null array record is refused with -1.
    EXPECT_EQ(QORVRaidCleanSuperblock(nullptr, array.uuid.c_str()), -1);
    // With no "sd" partition listed there is nothing to wipe.
    fixture::ProcFile("/proc/partitions", "major minor  #blocks  name\n\n   7        0      1024 loop0\n");
    // Only "sd" partitions are wiped. A list holding only loop0 leaves nothing to do, and the call
    // returns 0.
    EXPECT_EQ(QORVRaidCleanSuperblock(info.p, array.uuid.c_str()), 0);
}
