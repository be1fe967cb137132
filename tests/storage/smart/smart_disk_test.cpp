// SMART reads from stand-in disks: values and thresholds of healthy and
// failing disks, serial and firmware, temperature, and the two ways ATA
// commands reach a disk (HDIO_DRIVE_CMD and the "mvSata" vendor command).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "qorv_smart.h"

namespace
{

using Commands = std::vector<std::string>;

// Scans the attribute table for the id and returns a pointer into stValues, or nullptr when no
// entry has that id.
const SMART_ATTRIBUTE *Find(const SMART_VALUES &stValues, int id)
{
    for (const SMART_ATTRIBUTE &a : stValues.attributes) {
        if (a.id == id) {
            return &a;
        }
    }
    return nullptr;
}

// Returns the threshold of the first entry with the id, or -1 when there is none.
int Threshold(const SMART_THRESHOLDS &stThresholds, int id)
{
    for (const SMART_THRESHOLD_ENTRY &t : stThresholds.thresholds) {
        if (t.id == id) {
            return t.threshold;
        }
    }
    return -1;
}

// Turns the attribute's raw bytes into a number through the library's text parser. Returns -1 when
// the attribute is missing.
long long Raw(const SMART_VALUES &stValues, int id)
{
    char szRaw[SMART_RAW_TEXT_SIZE];
    const SMART_ATTRIBUTE *a = Find(stValues, id);
    return a ? SmartAttribRawValueParse(szRaw, sizeof(szRaw), a) : -1;
}

// True when one syslog line holds both texts.
bool LogLineHas(const std::string &a, const std::string &b)
{
    for (const std::string &line : fixture::SyslogLines()) {
        if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) {
            return true;
        }
    }
    return false;
}

fixture::Disk OnDriver(fixture::Disk disk, const std::string &driver)
{
    disk.driver = driver;
    return disk;
}

// Both controllers that take ATA commands.
const char *const kAtaDrivers[] = {"ahci", "mvSata"};

} // namespace

TEST(SmartDataRead, HealthyDiskGivesItsPagesWithoutEnabling)
{
    for (const char *driver : kAtaDrivers) {
        fixture::Disk disk = OnDriver(fixture::HealthyDisk("sda"), driver);
        fixture::AddDisk(disk);
        SMART_VALUES stValues;
        SMART_THRESHOLDS stThresholds;
        // SMART is already on, so no enable command is sent. By the register table further down,
        // the two commands are one values read followed by one thresholds read.
        ASSERT_EQ(SmartDataRead("/dev/sda", &stValues, &stThresholds), 0) << driver;
        EXPECT_EQ(0, memcmp(&stValues, disk.smartValues.data(), SMART_PAGE_SIZE)) << driver;
        EXPECT_EQ(0, memcmp(&stThresholds, disk.smartThresholds.data(), SMART_PAGE_SIZE)) << driver;
        EXPECT_EQ(fixture::AtaCommands("/dev/sda"), (Commands{"B0 00 D0 01", "B0 01 D1 01"})) << driver;
    }
}

TEST(SmartDataRead, FailingDiskShowsAttributesBelowTheirThresholds)
{
    fixture::AddDisk(fixture::FailingDisk("sdb"));
    SMART_VALUES stValues;
    SMART_THRESHOLDS stThresholds;
    ASSERT_EQ(SmartDataRead("/dev/sdb", &stValues, &stThresholds), 0);
    ASSERT_NE(Find(stValues, 5), nullptr);
    EXPECT_LT(Find(stValues, 5)->current, Threshold(stThresholds, 5)) << "reallocated sectors should be failing";
    EXPECT_LT(Find(stValues, 1)->current, Threshold(stThresholds, 1)) << "read error rate should be failing";
    EXPECT_EQ(Raw(stValues, 5), 2000);
    EXPECT_EQ(Raw(stValues, 197), 120);
    EXPECT_EQ(SmartAttrTemperatureGet(&stValues), 52);
}

TEST(SmartDataRead, FirstReadFailsEnablingWorks)
{
    for (const char *driver : kAtaDrivers) {
        fixture::Disk disk = OnDriver(fixture::HealthyDisk("sda"), driver);
        // With SMART off, the first values read fails. The library enables SMART and reads again,
        // which gives the three commands: read, enable, read.
        disk.smartEnabled = false;
        fixture::AddDisk(disk);
        SMART_VALUES stValues;
        // A null thresholds pointer is allowed and skips the thresholds read.
        ASSERT_EQ(SmartDataRead("/dev/sda", &stValues, nullptr), 0) << driver << ": the second read should succeed";
        EXPECT_EQ(0, memcmp(&stValues, disk.smartValues.data(), SMART_PAGE_SIZE)) << driver;
        EXPECT_EQ(fixture::AtaCommands("/dev/sda"), (Commands{"B0 00 D0 01", "B0 01 D8 00", "B0 00 D0 01"})) << driver;
    }
}

TEST(SmartDataRead, FailuresAreLoggedWithTheDevice)
{
    struct Case {
        const char *what;
        bool smartEnabled;
        const char *faultOp;
        unsigned nth;
        bool badThresholds;
        const char *line;
    } cases[] = {
        {"enable refused", false, "smart_enable", 0, false, "enable smart /dev/sda fail"},
        {"second read fails", false, "smart_values", 2, false, "read value /dev/sda fail"},
        {"thresholds unreadable", true, "smart_thresholds", 0, false, "read threshhold /dev/sda fail"},
        {"thresholds checksum wrong", true, nullptr, 0, true, "read threshhold /dev/sda fail"},
    };
    for (const Case &c : cases) {
        fixture::Disk disk = fixture::HealthyDisk("sda");
        disk.smartEnabled = c.smartEnabled;
        if (c.badThresholds) {
            // Adding one to byte 40 of the thresholds page leaves the page readable, but its
            // checksum no longer matches, so the read is refused.
            disk.smartThresholds[40] = static_cast<char>(disk.smartThresholds[40] + 1);
        }
        fixture::AddDisk(disk);
        if (c.faultOp) {
            fixture::ArmFault("/dev/sda", c.faultOp, c.nth, EIO);
        }
        SMART_VALUES stValues;
        SMART_THRESHOLDS stThresholds;
        EXPECT_EQ(SmartDataRead("/dev/sda", &stValues, &stThresholds), -1) << c.what;
        EXPECT_TRUE(LogLineHas("SmartDataRead(", c.line)) << c.what << ": expected the log line \"" << c.line << "\"";
    }
    // The refused enable is also logged on its own line.
    EXPECT_TRUE(fixture::SyslogHas("AtaSmartEnable failed."));
}

TEST(SmartDataRead, BadArgumentsAndMissingDevices)
{
    SMART_VALUES stValues;
    // A null device or a null values pointer each gives -1 and a "Bad parameter" log line.
    EXPECT_EQ(SmartDataRead(nullptr, &stValues, nullptr), -1);
    EXPECT_EQ(SmartDataRead("/dev/sda", nullptr, nullptr), -1);
    EXPECT_TRUE(LogLineHas("SmartDataRead(", ") Bad parameter"));

    // An open failure on a device that does not exist gives -1 and is logged with the device path.
    fixture::MissingDisk("/dev/sdd");
    EXPECT_EQ(SmartDataRead("/dev/sdd", &stValues, nullptr), -1);
    EXPECT_TRUE(LogLineHas("SmartDataRead(", ") open device /dev/sdd fail"));
}

TEST(SmartDataRead, UsbDiskSpeaksNoAta)
{
    // The USB disk rejects HDIO_DRIVE_CMD. The failure shows up both as a failed enable and as an
    // ioctl error.
    fixture::AddDisk(fixture::UsbDisk("sdc"));
    SMART_VALUES stValues;
    EXPECT_EQ(SmartDataRead("/dev/sdc", &stValues, nullptr), -1);
    EXPECT_TRUE(fixture::SyslogHas("enable smart /dev/sdc fail"));
    EXPECT_TRUE(fixture::SyslogHas("ata ioctl HDIO_DRIVE_CMD error"));
}

TEST(SmartFirmAndSerial, ReadFromIdentifyOnBothPaths)
{
    for (const char *driver : kAtaDrivers) {
        fixture::Disk disk = OnDriver(fixture::HealthyDisk("sda"), driver);
        // The leading blanks of the serial are stripped, so "   S1ABC23" comes back as "S1ABC23".
        disk.serial = "   S1ABC23";
        disk.firmware = "CC43";
        fixture::AddDisk(disk);
        char szFirmware[SMART_FIRMWARE_TEXT_SIZE] = "", szSerial[SMART_SERIAL_TEXT_SIZE] = "";
        ASSERT_EQ(SmartFirmAndSerialRead("/dev/sda", szFirmware, sizeof(szFirmware), szSerial, sizeof(szSerial)), 0)
            << driver;
        EXPECT_STREQ(szSerial, "S1ABC23") << driver;
        EXPECT_STREQ(szFirmware, "CC43") << driver;
        // By the register table, the commands are an enable followed by one identify.
        EXPECT_EQ(fixture::AtaCommands("/dev/sda"), (Commands{"B0 01 D8 00", "EC 00 00 01"})) << driver;
    }
}

TEST(SmartFirmAndSerial, PacketDeviceAnswersIdentifyPacket)
{
    // The ATA path learns from the driver's identity that the device is a
    // packet device and asks it right away; the Marvell path tries both.
    struct Case {
        const char *driver;
        Commands commands;
    } cases[] = {
        {"ahci", {"B0 01 D8 00", "A1 00 00 01"}},
        {"mvSata", {"B0 01 D8 00", "EC 00 00 01", "A1 00 00 01"}},
    };
    for (const Case &c : cases) {
        fixture::Disk disk = OnDriver(fixture::HealthyDisk("sda"), c.driver);
        // The last argument marks the identify page as that of a packet device. Serial and
        // firmware are still read from it.
        disk.identify = fixture::IdentifyPage("PKT0001", "1.02", "QV DVD", true);
        fixture::AddDisk(disk);
        char szFirmware[16], szSerial[32];
        ASSERT_EQ(SmartFirmAndSerialRead("/dev/sda", szFirmware, sizeof(szFirmware), szSerial, sizeof(szSerial)), 0)
            << c.driver;
        EXPECT_STREQ(szSerial, "PKT0001");
        EXPECT_STREQ(szFirmware, "1.02");
        EXPECT_EQ(fixture::AtaCommands("/dev/sda"), c.commands) << c.driver;
    }
}

TEST(SmartFirmAndSerial, IdentifyChecksumCountsOnlyWithItsSignature)
{
    char szFirmware[16], szSerial[32];
    fixture::Disk disk = fixture::HealthyDisk("sda");
    disk.identify = fixture::IdentifyPage("S1ABC23", "CC43", "QV1000DM003");
    disk.identify[300] = 'x'; // breaks the checksum
    fixture::AddDisk(disk);
    // A broken checksum makes the identify read fail, and two log lines are expected: one for the
    // identify and one for the ATA read.
    EXPECT_EQ(SmartFirmAndSerialRead("/dev/sda", szFirmware, sizeof(szFirmware), szSerial, sizeof(szSerial)), -1);
    EXPECT_TRUE(fixture::SyslogHas("Read identify failed"));
    EXPECT_TRUE(fixture::SyslogHas("AtaSmartFirmAndSerialRead fail"));

    disk.identify[510] = 0; // no signature: the checksum is not kept
    // Adding the disk again replaces it with the changed identify page.
    fixture::AddDisk(disk);
    EXPECT_EQ(SmartFirmAndSerialRead("/dev/sda", szFirmware, sizeof(szFirmware), szSerial, sizeof(szSerial)), 0);
    EXPECT_STREQ(szSerial, "S1ABC23");
}

TEST(SmartFirmAndSerial, RefusesShortBuffersAndDisksWithoutAta)
{
    fixture::AddDisk(fixture::HealthyDisk("sda"));
    char szFirmware[16], szSerial[32];
    struct Case {
        const char *dev;
        size_t cbFirmware, cbSerial;
        int ret;
    } cases[] = {
        {"/dev/sda", 8, 21, -1},
        {"/dev/sda", 9, 20, -1},
        {nullptr, 9, 21, -1},
        {"/dev/sda", 9, 21, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SmartFirmAndSerialRead(c.dev, szFirmware, c.cbFirmware, szSerial, c.cbSerial), c.ret)
            << c.cbFirmware << "/" << c.cbSerial;
    }
    EXPECT_TRUE(LogLineHas("SmartFirmAndSerialRead(", ") bad parameter"));

    fixture::AddDisk(fixture::UsbDisk("sdc"));
    // A disk that rejects ATA commands fails at the enable step.
    EXPECT_EQ(SmartFirmAndSerialRead("/dev/sdc", szFirmware, sizeof(szFirmware), szSerial, sizeof(szSerial)), -1);
    EXPECT_TRUE(fixture::SyslogHas("enable smart /dev/sdc fail"));
}

TEST(DiskTemperature, FromAttribute194Else190)
{
    struct Case {
        const char *what;
        std::vector<fixture::SmartAttr> attrs;
        int temperature;
    } cases[] = {
        {"194 raw 38,0,20,0,45,0", {{194, 112, 103, 38ULL | (20ULL << 16) | (45ULL << 32)}, {190, 60, 50, 44}}, 38},
        {"only 190 raw 41", {{9, 90, 90, 1000}, {190, 59, 40, 41}}, 41},
        {"neither", {{9, 90, 90, 1000}}, -1},
        {"raw byte 230", {{194, 1, 1, 230}}, 0},
        {"raw byte 200", {{194, 1, 1, 200}}, 200},
    };
    for (const char *driver : kAtaDrivers) {
        for (const Case &c : cases) {
            fixture::Disk disk = OnDriver(fixture::HealthyDisk("sda"), driver);
            disk.smartValues = fixture::SmartValuesPage(c.attrs);
            fixture::AddDisk(disk);
            EXPECT_EQ(QORVDiskTemperatureGet("/dev/sda"), c.temperature) << driver << ": " << c.what;
        }
    }
}

TEST(DiskTemperature, DiskNotRunningIsNotWoken)
{
    fixture::Disk disk = fixture::HealthyDisk("sda");
    // The device state is "offline" and the power mode is 0x00. The library must give -1 without
    // sending any ATA command that could spin the disk up.
    disk.state = "offline";
    fixture::AddDisk(disk);
    fixture::SetDiskPower("/dev/sda", 0x00);
    EXPECT_EQ(QORVDiskTemperatureGet("/dev/sda"), -1);
    EXPECT_TRUE(fixture::AtaCommands("/dev/sda").empty()) << "no ATA command may reach a disk that is not running";
    // A null device gives -1.
    EXPECT_EQ(QORVDiskTemperatureGet(nullptr), -1);
}

TEST(DiskTemperature, UnreadableSmartIsLogged)
{
    fixture::Disk disk = fixture::HealthyDisk("sda");
    // An empty values page makes the values read fail, which is logged before -1 is returned.
    disk.smartValues.clear();
    fixture::AddDisk(disk);
    EXPECT_EQ(QORVDiskTemperatureGet("/dev/sda"), -1);
    EXPECT_TRUE(fixture::SyslogHas("read value /dev/sda fail"));
}

TEST(DiskIsMvSocDriver, ByTheHostDriverName)
{
    struct Case {
        const char *procName;
        int ret;
    } cases[] = {
        {"mvSata\n", 1}, {"mvSata", 1}, {"ahci\n", 0}, {"mvSataX\n", 0}, {"", 0}, {"sata_mv\n", 0},
    };
    for (const Case &c : cases) {
        fixture::Disk disk = fixture::HealthyDisk("sdb");
        // The driver name "ctl" is not what decides here. The proc_name file written below is, and
        // only "mvSata", with or without a trailing newline, counts. "mvSataX", "sata_mv" and an
        // empty name do not.
        disk.driver = "ctl";
        fixture::AddDisk(disk);
        fixture::WriteFile("/sys/class/scsi_host/host1/proc_name", c.procName);
        EXPECT_EQ(QORVDiskIsMvSocDriver("/dev/sdb"), c.ret) << "proc_name \"" << c.procName << "\"";
        // A bare name without "/dev/" is accepted and gives the same answer.
        EXPECT_EQ(QORVDiskIsMvSocDriver("sdb"), c.ret) << "a bare name: \"" << c.procName << "\"";
    }
}

TEST(DiskIsMvSocDriver, UnknownDiskIsAnError)
{
    // A disk with no scsi host file gives -1 and logs the glob pattern it tried.
    EXPECT_EQ(QORVDiskIsMvSocDriver("/dev/sdq"), -1);
    EXPECT_TRUE(
        fixture::SyslogHas("Can't get sata chip name from pattern /sys/block/sdq/device/../../scsi*/proc_name"));
    EXPECT_EQ(QORVDiskIsMvSocDriver(nullptr), -1);
    // When the driver cannot be found, the interface falls back to ata_command_interface.
    EXPECT_EQ(SmartCommandInterfaceGet("/dev/sdq"), ata_command_interface);
}

TEST(DiskIsMvSocDriver, ChoosesTheCommandInterface)
{
    fixture::AddDisk(OnDriver(fixture::HealthyDisk("sda"), "ahci"));
    fixture::AddDisk(OnDriver(fixture::HealthyDisk("sdb"), "mvSata"));
    EXPECT_EQ(SmartCommandInterfaceGet("/dev/sda"), ata_command_interface);
    EXPECT_EQ(SmartCommandInterfaceGet("/dev/sdb"), marvell_command_interface);
}

TEST(DiskDeviceIsRunning, ByTheKernelsDeviceState)
{
    struct Case {
        const char *state;
        int ret;
    } cases[] = {{"running", 1}, {"offline", 0}, {"blocked", 0}, {"created", 0}};
    for (const Case &c : cases) {
        fixture::Disk disk = fixture::HealthyDisk("sda");
        disk.state = c.state;
        fixture::AddDisk(disk);
        EXPECT_EQ(QORVDiskDeviceIsRunning("/dev/sda"), c.ret) << c.state;
    }
    EXPECT_EQ(QORVDiskDeviceIsRunning("/dev/sdz"), 0);
    EXPECT_EQ(QORVDiskDeviceIsRunning(nullptr), 0);
    // The platform type is expected to be 0.
    EXPECT_EQ(QORVDiskPlatformTypeGet(), 0);
}

TEST(SmartCommandInterfaces, SetTheRegistersOfEachCommand)
{
    // What each command number puts on the wire, and what the ATA and the
    // Marvell interface make of it on a plain healthy disk.
    struct Case {
        int command;
        const char *registers; // "" when nothing reaches the disk
        int ataRet, mvRet;
    } cases[] = {
        {SMART_CMD_ENABLE, "B0 01 D8 00", 0, 0},
        {SMART_CMD_READ_VALUES, "B0 00 D0 01", 0, 0},
        {SMART_CMD_READ_THRESHOLDS, "B0 01 D1 01", 0, 0},
        {SMART_CMD_READ_LOG6, "B0 06 D5 01", -1, -1}, // the disk keeps no log 6
        {SMART_CMD_CHECK_POWER_MODE, "E5 00 00 00", 0, 0},
        {SMART_CMD_STANDBY_IMMEDIATE, "E0 00 00 00", 0, 0},
        {SMART_CMD_IDENTIFY, "EC 00 00 01", 0, 0},
        {SMART_CMD_IDENTIFY_PACKET, "A1 00 00 01", -1, -1}, // not a packet device
        {SMART_CMD_PROBE, "", 0, 0},
        {10, "", -1, -1},
        {-1, "", -1, -1},
    };
    fixture::AddDisk(OnDriver(fixture::HealthyDisk("sda"), "ahci"));
    fixture::AddDisk(OnDriver(fixture::HealthyDisk("sdb"), "mvSata"));
    struct Path {
        const char *dev;
        SMART_COMMAND_INTERFACE pfn;
        bool mv;
    } paths[] = {{"/dev/sda", ata_command_interface, false}, {"/dev/sdb", marvell_command_interface, true}};
    for (const Path &p : paths) {
        // Both interfaces take a plain file descriptor. Each one is opened once and shared by
        // every case of the table.
        int fd = open(p.dev, O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        for (const Case &c : cases) {
            // Counting the commands already recorded lets the check below compare only what this
            // single call sent.
            size_t before = fixture::AtaCommands(p.dev).size();
            char data[SMART_PAGE_SIZE] = {};
            EXPECT_EQ(p.pfn(fd, c.command, data), p.mv ? c.mvRet : c.ataRet) << p.dev << " command " << c.command;
            Commands sent = fixture::AtaCommands(p.dev);
            Commands expected;
            if (*c.registers) {
                expected.push_back(c.registers);
            }
            EXPECT_EQ(Commands(sent.begin() + static_cast<long>(before), sent.end()), expected)
                << p.dev << " command " << c.command;
        }
        close(fd);
    }
}

TEST(SmartCommandInterfaces, IdleOnlyThroughMarvellWithTheCallersCount)
{
    fixture::AddDisk(OnDriver(fixture::HealthyDisk("sda"), "ahci"));
    fixture::AddDisk(OnDriver(fixture::HealthyDisk("sdb"), "mvSata"));
    // The first data byte, 0x24, is the count the caller passes in. It shows up as the last field
    // of the Marvell idle command, "E3 00 00 24".
    char data[SMART_PAGE_SIZE] = {0x24};
    int fdAta = open("/dev/sda", O_RDONLY | O_NONBLOCK);
    int fdMv = open("/dev/sdb", O_RDONLY | O_NONBLOCK);
    // The ATA interface refuses idle with -1 and sends nothing.
    EXPECT_EQ(ata_command_interface(fdAta, SMART_CMD_IDLE, data), -1);
    EXPECT_TRUE(fixture::AtaCommands("/dev/sda").empty());
    EXPECT_EQ(marvell_command_interface(fdMv, SMART_CMD_IDLE, data), 0);
    EXPECT_EQ(fixture::AtaCommands("/dev/sdb"), Commands{"E3 00 00 24"});
    close(fdAta);
    close(fdMv);
}

TEST(SmartCommandInterfaces, PowerModeFollowsStandbyAndWakeUp)
{
    for (const char *driver : kAtaDrivers) {
        fixture::AddDisk(OnDriver(fixture::HealthyDisk("sda"), driver));
        SMART_COMMAND_INTERFACE pfn = SmartCommandInterfaceGet("/dev/sda");
        int fd = open("/dev/sda", O_RDONLY | O_NONBLOCK);
        // 0x11 is a starting value that no reply uses, so the checks can tell that the call
        // overwrote it.
        char power = 0x11;
        ASSERT_EQ(pfn(fd, SMART_CMD_CHECK_POWER_MODE, &power), 0) << driver;
        // 0xFF is the reply of an active disk, and 0 is the reply after standby.
        EXPECT_EQ(static_cast<unsigned char>(power), 0xFF) << driver << ": a fresh disk is active";
        ASSERT_EQ(pfn(fd, SMART_CMD_STANDBY_IMMEDIATE, nullptr), 0) << driver;
        ASSERT_EQ(pfn(fd, SMART_CMD_CHECK_POWER_MODE, &power), 0) << driver;
        EXPECT_EQ(power, 0) << driver << ": after standby";
        SMART_VALUES stValues;
        // A SMART values read on the same descriptor wakes the disk, and the next power check
        // gives 0xFF again.
        ASSERT_EQ(SmartValuesRead("/dev/sda", fd, &stValues), 0) << driver;
        ASSERT_EQ(pfn(fd, SMART_CMD_CHECK_POWER_MODE, &power), 0) << driver;
        EXPECT_EQ(static_cast<unsigned char>(power), 0xFF) << driver << ": a SMART read spins the disk up";
        close(fd);
    }
}
