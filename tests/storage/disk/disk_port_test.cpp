// Disk names and ports: the port of a name from the model's port masks,
// the disks of a port, the port multipliers' disks, name splitting, the
// display numbers of external disks and the system disk's devices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_disk.h"

namespace
{

// Maps disk names to ports through per-port bit masks read from the defaults info file, where bit
// n stands for the disk letter n places after a (a mask of 1 selects sda, and 30 selects sdb to
// sde). The masks are cached for the process, so the DiskPort fixture clears the cache before
// laying out the storage appliance and again after each test; a USB mask of 0 is not cached and is
// read again on every call. eSATA disks listed by a port multiplier host count as expansion units,
// and the same host lists feed the multiplier disk list and path parsing. Name splitting,
// partition names, system devices and GUID display numbers are tested without the fixture.
class DiskPort : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QORVExternalDiskPortCacheReset();
        fixture::LayOut(fixture::StorageAppliance());
    }
    void TearDown() override { QORVExternalDiskPortCacheReset(); }
};

} // namespace

TEST_F(DiskPort, NamesMapToTheirPortsByMask)
{
    // In the appliance's masks, sda to sdd are internal, sde and sdf USB, sdg eSATA and sdh cache,
    // while sdi, in no mask, is other. The boot and isd devices are known by name, /dev/ prefixes
    // and partition numbers are dropped, and a name that is not sd plus letters is unknown.
    struct Case {
        const char *szName;
        DISK_PORT_TYPE expected;
    } cases[] = {
        {"sda", DISK_PORT_INTERNAL},      {"sdd", DISK_PORT_INTERNAL},       {"sde", DISK_PORT_USB},
        {"sdf", DISK_PORT_USB},           {"sdg", DISK_PORT_ESATA},          {"sdh", DISK_PORT_CACHE},
        {"sdi", DISK_PORT_OTHER},         {"/dev/sdb3", DISK_PORT_INTERNAL}, {"sdb3", DISK_PORT_INTERNAL},
        {"/dev/sdb", DISK_PORT_INTERNAL}, {"qorvboot", DISK_PORT_BOOT},      {"/dev/qorvboot1", DISK_PORT_BOOT},
        {"isda", DISK_PORT_ISD},          {"hda", DISK_PORT_UNKNOWN},        {"md0", DISK_PORT_UNKNOWN},
        {"sd", DISK_PORT_UNKNOWN},        {"sd1", DISK_PORT_UNKNOWN},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QORVExternalDiskPortCheck(c.szName), c.expected) << c.szName;
    }
    // A null name is unknown and logged, just as the hda name above is.
    EXPECT_EQ(QORVExternalDiskPortCheck(nullptr), DISK_PORT_UNKNOWN);
    EXPECT_TRUE(fixture::SyslogHas("expected sdx or /dev/sdx, not hda, not match any port type"));
    EXPECT_TRUE(fixture::SyslogHas("device path should not be NULL"));
}

TEST_F(DiskPort, WithoutTheUsbMaskOnlyTheBootDeviceIsKnown)
{
    // Without usbportcfg no mask is used, so sd and isd names become unknown and only the boot
    // device is still recognised by name.
    fixture::Appliance appliance = fixture::StorageAppliance();
    appliance.defaultsInfo.erase("usbportcfg");
    fixture::LayOut(appliance);
    EXPECT_EQ(QORVExternalDiskPortCheck("sda"), DISK_PORT_UNKNOWN);
    EXPECT_EQ(QORVExternalDiskPortCheck("isda"), DISK_PORT_UNKNOWN);
    EXPECT_EQ(QORVExternalDiskPortCheck("qorvboot"), DISK_PORT_BOOT);
    EXPECT_TRUE(fixture::SyslogHas("Get usbportcfg key from /etc.defaults/qorvinfo.conf Error"));

    // The other masks may be missing.
    appliance.defaultsInfo = {{"usbportcfg", "30"}};
    // With only the USB mask 30, bits 1 to 4 cover sdb to sde, so sda, which is in no mask, is
    // other while sde is USB.
    fixture::LayOut(appliance);
    EXPECT_EQ(QORVExternalDiskPortCheck("sda"), DISK_PORT_OTHER);
    EXPECT_EQ(QORVExternalDiskPortCheck("sde"), DISK_PORT_USB);
}

TEST_F(DiskPort, MasksAreKeptUntilResetButReadAgainWhileUsbIsZero)
{
    // The first call loads the fixture's masks and caches them.
    EXPECT_EQ(QORVExternalDiskPortCheck("sda"), DISK_PORT_INTERNAL);
    fixture::Appliance appliance;
    appliance.defaultsInfo = {{"usbportcfg", "1"}};
    // The new file marks sda as USB, but the cached masks keep answering until the cache is reset.
    fixture::LayOut(appliance);
    EXPECT_EQ(QORVExternalDiskPortCheck("sda"), DISK_PORT_INTERNAL) << "the masks are kept for the process";
    QORVExternalDiskPortCacheReset();
    EXPECT_EQ(QORVExternalDiskPortCheck("sda"), DISK_PORT_USB) << "after a reset the file is read again";

    QORVExternalDiskPortCacheReset();
    // Because a USB mask of 0 is never cached, rewriting the other masks between calls changes the
    // answer without a reset.
    appliance.defaultsInfo = {{"usbportcfg", "0"}, {"internalportcfg", "1"}};
    fixture::LayOut(appliance);
    EXPECT_EQ(QORVExternalDiskPortCheck("sda"), DISK_PORT_INTERNAL);
    appliance.defaultsInfo = {{"usbportcfg", "0"}, {"cacheportcfg", "1"}};
    fixture::LayOut(appliance);
    EXPECT_EQ(QORVExternalDiskPortCheck("sda"), DISK_PORT_CACHE) << "a USB mask of 0 is read on every call";
}

TEST_F(DiskPort, EsataDiskListedByAPortMultiplierIsAnExpansionUnit)
{
    // With no multiplier files, a name starting with sdg is eSATA through the g bit.
    EXPECT_EQ(QORVExternalDiskPortCheck("sdga"), DISK_PORT_ESATA) << "no port multiplier lists it";
    // Host 6 lists sdga and sdgb. Listed disks become expansion units, with or without /dev/ and a
    // partition number, while the unlisted sdgc stays eSATA.
    fixture::PortMultiplier(6, "/dev/sdga,/dev/sdgb");
    EXPECT_EQ(QORVExternalDiskPortCheck("sdga"), DISK_PORT_EUNIT);
    EXPECT_EQ(QORVExternalDiskPortCheck("/dev/sdgb2"), DISK_PORT_EUNIT);
    EXPECT_EQ(QORVExternalDiskPortCheck("sdgc"), DISK_PORT_ESATA);
}

TEST_F(DiskPort, PortMultiplierListJoinsTheHostsInOrder)
{
    char szList[64];
    EXPECT_EQ(QORVExternalDiskPMDevListGet(0, szList, sizeof(szList)), -1) << "no host lists a disk";

    // Hosts are joined in host order, not in the order they were created, so host 6's disks come
    // before host 7's. The junk entry is dropped, the sdz listed under other6 does not appear, and
    // each name is given without /dev/ and followed by a space.
    fixture::PortMultiplier(7, "/dev/sdha");
    fixture::PortMultiplier(6, "/dev/sdga,junk,/dev/sdgb");
    fixture::WriteFile("/sys/class/scsi_host/other6/qorv_pm_info", "qorv_device_list=\"/dev/sdz\"\n");
    ASSERT_EQ(QORVExternalDiskPMDevListGet(0, szList, sizeof(szList)), 0);
    EXPECT_STREQ(szList, "sdga sdgb sdha ");

    // Only the disks whose nodes open read-write.
    fixture::AddDisk(fixture::HealthyDisk("sdgb"));
    // Passing 1 instead of 0 turns the read-write filter on, and sdgb is the only disk given a
    // node.
    ASSERT_EQ(QORVExternalDiskPMDevListGet(1, szList, sizeof(szList)), 0);
    EXPECT_STREQ(szList, "sdgb ");

    // The full list is 15 characters plus a terminator, so 10 bytes overflow and the call fails
    // with a log line instead of returning a cut list.
    char szSmall[10];
    EXPECT_EQ(QORVExternalDiskPMDevListGet(0, szSmall, sizeof(szSmall)), -1);
    EXPECT_TRUE(fixture::SyslogHas("Device list string overflow!!!"));
}

TEST_F(DiskPort, PortEnumerationListsTheDisksUnderSysBlock)
{
    // Disks are found as /sys/block entries: the storage disks, a USB sdf, and bare directories
    // for the boot and isd devices, which are enough to be listed.
    fixture::AddStorageDisks();
    fixture::AddDisk(fixture::UsbDisk("sdf"));
    fixture::MakeDirs("/sys/block/qorvboot");
    fixture::MakeDirs("/sys/block/isda");

    struct Case {
        DISK_PORT_TYPE type;
        std::vector<std::string> expected;
        const char *szSimple;
    } cases[] = {
        {DISK_PORT_INTERNAL, {"sda", "sdb"}, "sda sdb "},
        {DISK_PORT_USB, {"sde", "sdf"}, "sde sdf "},
        {DISK_PORT_ESATA, {}, ""},
        {DISK_PORT_BOOT, {"qorvboot"}, "qorvboot "},
        {DISK_PORT_ISD, {"isda"}, "isda "},
    };
    for (const Case &c : cases) {
        // Each enumeration fills a fresh list, which the test frees.
        PQLIBSZLIST psl = QLIBCSzListAlloc(512);
        ASSERT_EQ(QORVExternalDiskPortEnum(c.type, &psl), 0) << c.type;
        EXPECT_EQ(fixture::ListItems(psl), c.expected) << "port " << c.type;
        QLIBCSzListFree(psl);
        // The buffer starts non-empty so that the eSATA case proves an empty result overwrites it.
        char szBuf[64] = "stale";
        ASSERT_EQ(QORVExternalDiskPortEnumSimple(c.type, szBuf, sizeof(szBuf)), 0);
        EXPECT_STREQ(szBuf, c.szSimple) << "port " << c.type;
    }

    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    // The other and unknown ports cannot be enumerated.
    EXPECT_EQ(QORVExternalDiskPortEnum(DISK_PORT_OTHER, &psl), -1);
    EXPECT_EQ(QORVExternalDiskPortEnum(DISK_PORT_UNKNOWN, &psl), -1);
    EXPECT_TRUE(fixture::SyslogHas("disk port type doesn't exist"));
    QLIBCSzListFree(psl);
    // The caller must allocate the list; a null list fails with a log line.
    PQLIBSZLIST pslNone = nullptr;
    EXPECT_EQ(QORVExternalDiskPortEnum(DISK_PORT_USB, &pslNone), -1);
    EXPECT_TRUE(fixture::SyslogHas("device name list can not be NULL"));

    char szSmall[6];
    // "sda sdb " is 8 characters and needs 9 bytes with the terminator, so the call reports a
    // buffer size error.
    EXPECT_EQ(QORVExternalDiskPortEnumSimple(DISK_PORT_INTERNAL, szSmall, sizeof(szSmall)), -1)
        << "\"sda sdb \" does not fit in 6 bytes and must not be handed out cut";
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_EQ(QORVExternalDiskPortEnumSimple(DISK_PORT_INTERNAL, nullptr, 8), -1);
    EXPECT_TRUE(fixture::SyslogHas("return buf can not be NULL"));
}

TEST_F(DiskPort, PathParseGivesIndexTypeUnitAndPartition)
{
    // The multiplier file makes sdga and sdgb expansion units for parsing as well.
    fixture::PortMultiplier(6, "/dev/sdga,/dev/sdgb");
    // The disk index is the letter's place counting a as 1 (sdc is 3, sdh is 8, and sdgc is 7 by
    // its g). An expansion unit instead takes its index from its last letter (sdgb is 2) and
    // records a unit number, which is expected as 7 for host 6. A name in no mask, such as sdi,
    // parses as internal with a log line.
    struct Case {
        const char *szPath;
        DISK_PATH_INFO expected;
    } cases[] = {
        {"/dev/sdc2", {3, DISK_TYPE_INTERNAL, 0, 2}},
        {"sda", {1, DISK_TYPE_INTERNAL, 0, 0}},
        {"sde1", {5, DISK_TYPE_USB, 0, 1}},
        {"sdh10", {8, DISK_TYPE_CACHE, 0, 10}},
        {"sdgc", {7, DISK_TYPE_ESATA, 0, 0}}, // on the eSATA port, not listed by its multiplier
        {"/dev/sdgb3", {2, DISK_TYPE_EUNIT, 7, 3}},
        {"sdi", {9, DISK_TYPE_INTERNAL, 0, 0}}, // no mask: "Unknown diskType"
    };
    for (const Case &c : cases) {
        // Every field starts at -9, so each check shows that field was written.
        DISK_PATH_INFO info{-9, -9, -9, -9};
        ASSERT_EQ(QORVDiskPathParse(c.szPath, &info), 0) << c.szPath;
        EXPECT_EQ(info.nDiskIndex, c.expected.nDiskIndex) << c.szPath;
        EXPECT_EQ(info.nDiskType, c.expected.nDiskType) << c.szPath;
        EXPECT_EQ(info.nUnitIndex, c.expected.nUnitIndex) << c.szPath;
        EXPECT_EQ(info.nPartition, c.expected.nPartition) << c.szPath;
    }
    EXPECT_TRUE(fixture::SyslogHas("Unknown diskType"));
    DISK_PATH_INFO info;
    // A name outside the sd pattern fails with a log line, and a null path sets the bad parameter
    // error.
    EXPECT_EQ(QORVDiskPathParse("hda1", &info), -1);
    EXPECT_TRUE(fixture::SyslogHas("bad paramters: unknown device, disk path: hda1"));
    EXPECT_EQ(QORVDiskPathParse(nullptr, &info), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(DiskName, PartitionNumberSplitsAtTheFirstDigitOneToNine)
{
    // The partition number starts at the first digit from 1 to 9, so md10 splits into md and 10.
    // In md0 the only digit is 0, so md0 is kept as a whole disk name with partition 0.
    struct Case {
        const char *szName;
        int expected;
        const char *szDisk;
    } cases[] = {
        {"sda", 0, "sda"}, {"sda3", 3, "sda"},   {"sda10", 10, "sda"},         {"md10", 10, "md"},
        {"md0", 0, "md0"}, {"sdga2", 2, "sdga"}, {"/dev/sdb5", 5, "/dev/sdb"},
    };
    for (const Case &c : cases) {
        char szDisk[32] = {};
        EXPECT_EQ(QORVDiskPartitionNumGet(c.szName, szDisk, sizeof(szDisk)), c.expected) << c.szName;
        EXPECT_STREQ(szDisk, c.szDisk) << c.szName;
    }
    // sda needs 4 bytes with its terminator, one more than the 3 given. A name that begins with a
    // digit has no disk part, and an empty name fails too.
    char szSmall[3];
    EXPECT_EQ(QORVDiskPartitionNumGet("sda1", szSmall, sizeof(szSmall)), -1) << "the disk part does not fit";
    EXPECT_EQ(QORVDiskPartitionNumGet("12", szSmall, sizeof(szSmall)), -1) << "no disk part";
    EXPECT_EQ(QORVDiskPartitionNumGet("", szSmall, sizeof(szSmall)), -1);
}

TEST(DiskName, PartitionNumberRemovalCutsAtTheFirstDigit)
{
    char szDisk[16];
    ASSERT_EQ(QORVDiskPartitionNumRemove("sdc3", szDisk, sizeof(szDisk)), 0);
    EXPECT_STREQ(szDisk, "sdc");
    ASSERT_EQ(QORVDiskPartitionNumRemove("/dev/sdb12", szDisk, sizeof(szDisk)), 0);
    EXPECT_STREQ(szDisk, "/dev/sdb");
    // Unlike the number split above, removal cuts at the first digit even when it is 0, so md0
    // becomes md.
    ASSERT_EQ(QORVDiskPartitionNumRemove("md0", szDisk, sizeof(szDisk)), 0);
    EXPECT_STREQ(szDisk, "md");
    // /dev/sdb12 has 10 characters. The check uses the input's length even though the result,
    // /dev/sdb, would fit.
    EXPECT_EQ(QORVDiskPartitionNumRemove("/dev/sdb12", szDisk, 10), -1) << "the whole name must fit";
    EXPECT_TRUE(fixture::SyslogHas("buffer size of szDiskPath should be longer than string length of szPartPath"));
    EXPECT_EQ(QORVDiskPartitionNumRemove(nullptr, szDisk, sizeof(szDisk)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(DiskName, PartitionNameAndPathOfADisk)
{
    char szBuf[32];
    // The name form drops a /dev/ prefix and the path form adds one, each followed by the
    // partition number.
    ASSERT_EQ(QORVDiskDevicePartitionNameGet("/dev/sdb", 5, szBuf, sizeof(szBuf)), 0);
    EXPECT_STREQ(szBuf, "sdb5");
    ASSERT_EQ(QORVDiskDevicePartitionPathGet("sdb", 5, szBuf, sizeof(szBuf)), 0);
    EXPECT_STREQ(szBuf, "/dev/sdb5");
    // The name form refuses the boot device, and the path form fails through it with a log line of
    // its own.
    EXPECT_EQ(QORVDiskDevicePartitionNameGet("/dev/qorvboot", 1, szBuf, sizeof(szBuf)), -1);
    EXPECT_TRUE(fixture::SyslogHas("we don't generate qorvboot partition name here"));
    EXPECT_EQ(QORVDiskDevicePartitionPathGet("qorvboot", 1, szBuf, sizeof(szBuf)), -1);
    EXPECT_TRUE(fixture::SyslogHas("fail to get device partition name"));
    EXPECT_EQ(QORVDiskDevicePartitionPathGet("sdb", 5, szBuf, 9), -1) << "\"/dev/sdb5\" needs 10 bytes";
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
}

TEST(DiskName, SystemDiskDevicesFollowTheRaidSupport)
{
    // The system and first data devices depend only on supportraid: md0 and md2 with RAID support,
    // and partitions 1 and 3 of sda without it.
    struct Case {
        const char *szRaid;
        const char *szSys;
        const char *szData;
    } cases[] = {{"yes", "/dev/md0", "/dev/md2"}, {"no", "/dev/sda1", "/dev/sda3"}};
    for (const Case &c : cases) {
        fixture::Appliance appliance;
        appliance.defaultsInfo["supportraid"] = c.szRaid;
        fixture::LayOut(appliance);
        char szDev[16];
        ASSERT_EQ(QORVDiskSysDevicePathGet(szDev, sizeof(szDev)), 0);
        EXPECT_STREQ(szDev, c.szSys) << "supportraid=" << c.szRaid;
        ASSERT_EQ(QORVDiskFirstDataDevicePathGet(szDev, sizeof(szDev)), 0);
        EXPECT_STREQ(szDev, c.szData) << "supportraid=" << c.szRaid;
    }
    // After the loop supportraid is no, so the data device /dev/sda3 needs 10 bytes and 4 are too
    // few; a null buffer fails with a log line.
    char szDev[4];
    EXPECT_EQ(QORVDiskSysDevicePathGet(nullptr, 16), -1);
    EXPECT_TRUE(fixture::SyslogHas("out put szDevPath can not be NULL and path length can't be zero"));
    EXPECT_EQ(QORVDiskFirstDataDevicePathGet(szDev, sizeof(szDev)), -1);
}

TEST(DiskName, DisplayNumbersOfExternalDisksComeFromTheirGuids)
{
    // The tab files map a device to a GUID and the map files map a display number to a GUID. A
    // device's number is the map key whose GUID matches its tab entry, so sdq, with GUID-USB-Q, is
    // number 2.
    fixture::WriteFile("/tmp/usbguidtab", "sdq=\"GUID-USB-Q\"\nsdr=\"GUID-USB-R\"\n");
    fixture::WriteFile("/tmp/esataguidtab", "sdg=\"GUID-ESATA-G\"\n");
    fixture::WriteFile("/usr/qorv/etc/usbno_guid.map", "1=\"GUID-USB-R\"\n2=\"GUID-USB-Q\"\n");
    fixture::WriteFile("/usr/qorv/etc/esatano_guid.map", "1=\"GUID-ESATA-G\"\n");

    struct Case {
        const char *szDev;
        DISK_PORT_TYPE type;
        int rc;
        int number;
    } cases[] = {
        {"sdq", DISK_PORT_USB, 0, 2},   {"sdr", DISK_PORT_USB, 0, 1},   {"sdg", DISK_PORT_ESATA, 0, 1},
        {"sdg", DISK_PORT_USB, -1, -1}, {"sdz", DISK_PORT_USB, -1, -1}, {"sdq", DISK_PORT_INTERNAL, -1, -1},
    };
    for (const Case &c : cases) {
        // Starting at 99 shows that every failure writes -1 into the output.
        int number = 99;
        EXPECT_EQ(QORVDiskDevGetPostfixNumber(c.szDev, &number, c.type), c.rc) << c.szDev << " port " << c.type;
        EXPECT_EQ(number, c.number) << c.szDev << " port " << c.type;
    }
    int number = 0;
    // A device missing from the tab and a port with no tab or map both set the not found error,
    // and the internal port is also logged as unsupported.
    EXPECT_EQ(QORVDiskDevGetPostfixNumber("sdz", &number, DISK_PORT_USB), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);
    EXPECT_EQ(QORVDiskDevGetPostfixNumber("sdq", &number, DISK_PORT_INTERNAL), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);
    EXPECT_TRUE(fixture::SyslogHas("DISK_PORT_TYPE unsupported 1"));

    // The GUID form skips the tab and searches the map directly.
    EXPECT_EQ(QORVDiskGuidGetPostfixNumber("GUID-USB-R", &number, DISK_PORT_USB), 0);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(QORVDiskGuidGetPostfixNumber("GUID-NONE", &number, DISK_PORT_USB), -1);
    EXPECT_EQ(number, -1);
}
