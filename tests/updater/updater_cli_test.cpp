// The updater as a program: start-up in every mode, the command line, the
// disk check, the configuration-upgrade mode and the exit codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_tree.h"

namespace
{

// The exact usage text the updater prints for -h, compared byte for byte with everything after the
// first output line, so it must keep each space and line break of the program's own text, the
// trailing space of the "-p" line included.
const char *const kUsage =
    "updater [-h] [[-g][-v vol][-x]] [[-c before_network_start|before_service_start][-p version file]] [-d vol]\n"
    " -g: for group update\n"
    " -c: Do configuration upgrade\n"
    " -p: version file path for '-c' option \n"
    " -v: specify an avaible volume for upgrade task.\n"
    " -x: decompress hda1.tgz to QorvUpgrade.tar, default to mv hda1.tgz to QorvUpgrade.tar.gz\n"
    " -d: specify an upd@ter path and check version of system on disk.\n";

// Puts the updater's path in front as argv[0], so callers pass only the options; the vector is
// taken by value, so the caller's list is left as it was.
fixture::RunResult Updater(std::vector<std::string> args)
{
    args.insert(args.begin(), fixture::UpdaterPath());
    return fixture::Run(args);
}

// The progress file holds the stage letter and code; tests compare it whole, padding included, so
// "A:0:      " means nothing was written after stage A at 0.
std::string ProgressFile()
{
    return fixture::ReadFile("/tmp/update.progress");
}

// A system partition image holding an installed system of `build` (or no
// system at all), at the system disk's root device.
void SystemDisk(const std::string &build)
{
    // The folder is made even for an empty build because mkfs.ext2 -d fills the image from it;
    // with no build the image holds only an empty etc.defaults.
    fixture::MakeDirs("/tmp/sysroot/etc.defaults");
    if (!build.empty()) {
        fixture::WriteKeyValues(
            "/tmp/sysroot/etc.defaults/VERSION",
            {{"majorversion", "4"}, {"minorversion", "1"}, {"buildphase", "0"}, {"buildnumber", build}});
        fixture::WriteKeyValues("/tmp/sysroot/etc.defaults/qorvinfo.conf", {{"unique", "qorv_88f6281_ds211"}});
    }
    // /dev/sda1 is a plain file cut to 16 << 20 = 16 MiB, room enough for an ext2 file system; an
    // ASSERT in this void helper returns from the helper only, and the calling test goes on.
    fixture::WriteFile("/dev/sda1", "");
    ASSERT_EQ(truncate("/dev/sda1", 16 << 20), 0);
    // -F lets mkfs format a regular file, -d copies /tmp/sysroot into the new file system, and -q
    // keeps its output quiet.
    auto mkfs = fixture::Run({"mkfs.ext2", "-q", "-F", "-d", "/tmp/sysroot", "/dev/sda1"});
    ASSERT_EQ(mkfs.exitCode, 0) << mkfs.err;
}

void PatchVersion(const std::string &folder, const std::string &build)
{
    // Same identifier and 4.1 release as SystemDisk writes, so in the disk-check cases only the
    // build number differs between patch and disk.
    fixture::WriteKeyValues(folder + "/VERSION", {{"unique", "qorv_88f6281_ds211"},
                                                  {"majorversion", "4"},
                                                  {"minorversion", "1"},
                                                  {"buildphase", "0"},
                                                  {"buildnumber", build},
                                                  {"extractsize", "1000"},
                                                  {"packageextractsize", "10"}});
}

class UpdaterCli : public testing::Test
{
  protected:
    // SetUp runs before each test, so every test starts from the layout of a default Appliance.
    void SetUp() override { fixture::LayOut(fixture::Appliance{}); }
};

} // namespace

TEST_F(UpdaterCli, HelpPrintsNoticeAndUsageAfterTheStartUpSteps)
{
    // -h ends the run with the usage whatever comes around it: after -g, before the unknown -z,
    // and after -v with its argument.
    for (auto args :
         std::vector<std::vector<std::string>>{{"-h"}, {"-g", "-h"}, {"-h", "-z"}, {"-v", "/volume2", "-h"}}) {
        auto r = Updater(args);
        EXPECT_EQ(r.exitCode, 0) << args[0];
        // The first output line is the notice and is skipped; the ASSERT ends the test when there
        // is no line break, before the usage is compared.
        ASSERT_NE(r.out.find('\n'), std::string::npos);
        EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), kUsage) << args[0];
    }
    // Stage A at 0 is written first in every mode; no final line for -h.
    EXPECT_EQ(ProgressFile(), "A:0:      ");
    EXPECT_NE(fixture::ReadFile("/var/log/qorvupdate.log").find("\tStart of the update...\n"), std::string::npos);
    EXPECT_TRUE(fixture::SyslogHas("updater:"));
    EXPECT_TRUE(fixture::SyslogHas("Start of the updater..."));
}

TEST_F(UpdaterCli, StartUpTrimsALongLog)
{
    // 10001 bytes of 'x'; after the run no 'x' is left at all, so the trim drops the old contents
    // rather than keeping a tail of them.
    fixture::WriteFile("/var/log/qorvupdate.log", std::string(10001, 'x'));
    Updater({"-h"});
    std::string log = fixture::ReadFile("/var/log/qorvupdate.log");
    EXPECT_EQ(log.find('x'), std::string::npos);
    EXPECT_NE(log.find("Start of the update..."), std::string::npos);
}

TEST_F(UpdaterCli, BadOptionsEndWithMinusOne)
{
    // Each case pairs the arguments with the syslog text expected; "-v" with nothing after it is
    // logged like the unknown "-z", as "[?]".
    struct {
        std::vector<std::string> args;
        const char *logged;
    } cases[] = {
        {{"-z"}, "updater: invalid option [?]"},
        {{"-v"}, "updater: invalid option [?]"},
        {{"-v", std::string(40, 'v')}, "argument of option [v] is too long"},
        {{"-r", std::string(32, 'r')}, "argument of option [r] is too long"},
        {{"-c", std::string(64, 'c')}, "argument of option [c] is too long"},
        {{"-p", std::string(128, 'p')}, "argument of option [p] is too long"},
        {{"-d", std::string(32, 'd')}, "argument of option [d] is too long"},
    };
    for (auto &c : cases) {
        auto r = Updater(c.args);
        // The program ends with -1, seen here as 255 because only the low 8 bits of the exit
        // status reach the parent.
        EXPECT_EQ(r.exitCode, 255) << c.logged;
        EXPECT_TRUE(fixture::SyslogHas(c.logged)) << c.logged;
    }
    EXPECT_EQ(ProgressFile(), "A:0:      ");
}

TEST_F(UpdaterCli, ConfigUpgradeMode)
{
    // The walk runs the migrations of every later build, which read the
    // settings of a unit in use.
    fixture::LayOutMigratedSystem();
    // Only buildnumber is read from the old version file; its 2600 comes back in the syslog line
    // checked next.
    fixture::WriteKeyValues("/tmp/VERSION.old", {{"buildnumber", "2600"}});
    EXPECT_EQ(Updater({"-c", "before_service_start", "-p", "/tmp/VERSION.old"}).exitCode, 0);
    EXPECT_TRUE(fixture::SyslogHas("Original version number before upgrade: 2600, event: before_service_start"));
    // Without "-p" the version file is empty: bad parameters.
    EXPECT_EQ(Updater({"-c", "before_service_start"}).exitCode, 255);
    // "ALL" is neither of the two event names the usage text lists for -c, so the parameters are
    // refused with 255.
    EXPECT_EQ(Updater({"-c", "ALL", "-p", "/tmp/VERSION.old"}).exitCode, 255);
    EXPECT_EQ(ProgressFile(), "A:0:      ");
}

TEST_F(UpdaterCli, DiskCheckOnlyInANetworkInstallation)
{
    // The default appliance is not a network installation (the log shows 0), so -d is refused
    // before -c is acted on, and no "Original version number" line is logged.
    auto r = Updater({"-d", "/tmp/patch", "-c", "all"});
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_TRUE(fixture::SyslogHas("Bad parameters: is network install: 0"));
    EXPECT_FALSE(fixture::SyslogHas("Original version number"));
}

TEST_F(UpdaterCli, DiskCheckComparesThePatchWithTheSystemOnTheDisk)
{
    // Without /initrd the unit counts as a network installation, the only case in which -d is
    // accepted.
    unlink("/initrd");
    PatchVersion("/tmp/patch", "2600");
    struct {
        const char *diskBuild; // "" for a disk without a system
        int exitCode;
    } cases[] = {{"2500", 0}, {"2600", 0}, {"2700", 10}, {"", 0}};
    for (auto c : cases) {
        SystemDisk(c.diskBuild);
        auto r = Updater({"-d", "/tmp/patch"});
        EXPECT_EQ(r.exitCode, c.exitCode) << "disk build [" << c.diskBuild << "]: " << r.err;
        // The root partition is never left mounted.
        EXPECT_EQ(fixture::ReadFile("/proc/mounts").find("/tmpRoot"), std::string::npos);
        // The next SystemDisk starts from an empty staging tree; otherwise the VERSION of the
        // previous case would end up in the image of the "" case.
        fixture::RemoveTree("/tmp/sysroot");
    }
    // A patch folder without "VERSION" gives code 7.
    SystemDisk("2500");
    // /tmp/nopatch is never created, so no VERSION can be read from it.
    EXPECT_EQ(Updater({"-d", "/tmp/nopatch"}).exitCode, 7);
}

TEST_F(UpdaterCli, DiskCheckWithoutASystemDiskGivesFive)
{
    unlink("/initrd");
    PatchVersion("/tmp/patch", "2600");
    // No system disk image is made in this test, so mounting the root partition fails and the
    // check ends with 5.
    EXPECT_EQ(Updater({"-d", "/tmp/patch"}).exitCode, 5);
    EXPECT_TRUE(fixture::SyslogHas("fail to mount root partition at /tmpRoot"));
}
