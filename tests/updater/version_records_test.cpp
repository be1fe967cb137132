// Version records of the installed system and of a patch, and the
// comparison that decides whether the patch may replace the system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "fixture.h"
#include "updater.h"
#include "updater_checks.h"
#include "version.h"

namespace
{

std::string UpdaterLog()
{
    // The log is unlinked before each comparison, so a missing file means nothing was logged and
    // reads as "".
    return fixture::Exists(SZF_UPDATE_LOG) ? fixture::ReadFile(SZF_UPDATE_LOG) : "";
}

SystemVersionInfo System(int major, int minor, int build)
{
    // "= {}" zeroes every field, so phase and the identifier stay zero; only major, minor, version
    // and build are set.
    SystemVersionInfo info = {};
    info.major = major;
    info.minor = minor;
    // Same rule as the code under test: 3.105 gives 300 + 105 % 100 = 305, and 2.0 gives 200, the
    // orgKXMVersion logged below.
    info.version = major * 100 + minor % 100;
    info.build = build;
    return info;
}

PatchVersionInfo Patch(int major, int minor, int build)
{
    PatchVersionInfo info = {};
    info.major = major;
    info.minor = minor;
    info.version = major * 100 + minor % 100;
    info.build = build;
    return info;
}

} // namespace

TEST(SystemVersion, ReadsTheRunningSystemAndASystemBelowARoot)
{
    fixture::Appliance appliance;
    appliance.majorversion = "4";
    appliance.minorversion = "1";
    appliance.buildphase = "3";
    appliance.buildnumber = "2600";
    fixture::LayOut(appliance);
    // The system on a disk, mounted elsewhere, is another release.
    fixture::WriteKeyValues(
        "/tmp/disk/etc.defaults/VERSION",
        {{"majorversion", "3"}, {"minorversion", "105"}, {"buildphase", "1"}, {"buildnumber", "1922"}});
    // A longer identifier than the record holds, to show it cut to 32 characters.
    fixture::WriteKeyValues("/tmp/disk/etc.defaults/qorvinfo.conf",
                            {{"unique", "qorv_88f6281_ds211_with_a_long_model_name"}});

    SystemVersionInfo info;
    // -7 cannot be a result code, so seeing it unchanged shows that success does not write the
    // code.
    int code = -7;
    // The root and "/etc.defaults" are joined with a slash, which is why the failure lines for "/"
    // read "//etc.defaults/...".
    ASSERT_EQ(UPDTGetSystemVersion("/", &info, &code), 0);
    EXPECT_EQ(code, -7) << "success must leave the caller's code alone";
    EXPECT_STREQ(info.szUnique, "qorv_88f6281_ds211");
    EXPECT_EQ(info.major, 4);
    EXPECT_EQ(info.minor, 1);
    EXPECT_EQ(info.version, 401);
    EXPECT_EQ(info.phase, 3);
    EXPECT_EQ(info.build, 2600);

    ASSERT_EQ(UPDTGetSystemVersion("/tmp/disk", &info, &code), 0);
    EXPECT_STREQ(info.szUnique, "qorv_88f6281_ds211_with_a_long_m") << "the identifier keeps 32 characters";
    EXPECT_EQ(info.version, 305) << "version is major * 100 + minor % 100";
    EXPECT_EQ(info.build, 1922);
}

TEST(SystemVersion, EachUnreadableKeyOrBadVersionGivesItsCodeAndLine)
{
    // dropKey "unique" rewrites the info file without that key, any other name is left out of
    // VERSION, and "" keeps every key so that the bad build or major values are what fail.
    struct {
        const char *what;
        const char *dropKey; // "unique" is the info file's
        const char *build;
        const char *major;
        int code;
        const char *line;
    } cases[] = {
        {"no unique", "unique", "2600", "4", 8, "fail to read company in //etc.defaults/qorvinfo.conf"},
        {"no major", "majorversion", "2600", "4", 6, "fail to read major version in //etc.defaults/VERSION"},
        {"no minor", "minorversion", "2600", "4", 6, "fail to read minor version in //etc.defaults/VERSION"},
        {"no phase", "buildphase", "2600", "4", 6, "fail to read buildphase in //etc.defaults/VERSION"},
        {"no build", "buildnumber", "2600", "4", 6, "fail to read buildnumber in //etc.defaults/VERSION"},
        {"build 0", "", "0", "4", 6, "bad buildnumber or version of system in [/]: 0, 4, 1"},
        {"version 0.1", "", "2600", "0", 6, "bad buildnumber or version of system in [/]: 2600, 0, 1"},
    };
    for (const auto &c : cases) {
        fixture::Appliance appliance;
        // Build and major go to the appliance too, so the cases with "0" reach the version check;
        // the bad-value line lists build, major and minor, as in "0, 4, 1".
        appliance.buildnumber = c.build;
        appliance.majorversion = c.major;
        fixture::LayOut(appliance);
        std::string dropKey = c.dropKey;
        if (dropKey == "unique") {
            // The info file still exists but holds only another key, so the read of "unique" fails
            // and gives 8, not a missing-file error.
            fixture::WriteKeyValues("/etc.defaults/qorvinfo.conf", {{"supportraid", "yes"}});
        } else if (!dropKey.empty()) {
            // VERSION is rewritten with the case's values minus one key; each missing key gives 6
            // and a line naming that key.
            fixture::KeyValues version = {
                {"majorversion", c.major}, {"minorversion", "1"}, {"buildphase", "0"}, {"buildnumber", c.build}};
            version.erase(dropKey);
            fixture::WriteKeyValues("/etc.defaults/VERSION", version);
        }
        SystemVersionInfo info;
        int code = 0;
        EXPECT_EQ(UPDTGetSystemVersion("/", &info, &code), -1) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_TRUE(fixture::SyslogHas(c.line)) << c.what << ": no syslog line [" << c.line << "]";
    }

    SystemVersionInfo info;
    int code = 0;
    // A null root is refused before any read: the code stays 0 and only "bad parameters" is
    // logged.
    EXPECT_EQ(UPDTGetSystemVersion(nullptr, &info, &code), -1);
    EXPECT_EQ(code, 0) << "null arguments give no code";
    EXPECT_TRUE(fixture::SyslogHas("bad parameters"));
}

TEST(PatchVersion, ReadsEveryKeyOfThePatchVersionFile)
{
    fixture::Patch patch;
    patch.folder = kPatch;
    patch.version["unique"] = "qorv_88f6281_ds211";
    patch.version["majorversion"] = "4";
    patch.version["minorversion"] = "2";
    patch.version["buildphase"] = "5";
    patch.version["buildnumber"] = "2636";
    patch.version["extractsize"] = "8589934592"; // 8 TiB in KiB: more than 32 bits
    patch.version["packageextractsize"] = "1024";
    fixture::LayOutPatch(patch);

    PatchVersionInfo info;
    int code = -7;
    ASSERT_EQ(UPDTGetPatchVersion(kPatch.c_str(), &info, &code), 0);
    EXPECT_EQ(code, -7);
    EXPECT_STREQ(info.szUnique, "qorv_88f6281_ds211");
    EXPECT_EQ(info.major, 4);
    EXPECT_EQ(info.minor, 2);
    EXPECT_EQ(info.phase, 5);
    EXPECT_EQ(info.build, 2636);
    EXPECT_EQ(info.version, 402);
    // 8589934592 is 2^33, beyond 32 bits, so extractsize must be a 64-bit field; the LL literal
    // keeps the comparison 64-bit.
    EXPECT_EQ(info.extractsize, 8589934592LL);
    EXPECT_EQ(info.packageextractsize, 1024);
}

TEST(PatchVersion, AFileThatIsNotARegularReadableNonEmptyFileGivesSeven)
{
    const std::string file = kPatch + "/VERSION";
    struct {
        const char *what;
        void (*make)(const std::string &file);
    } cases[] = {
        {"missing", [](const std::string &) {}},
        {"empty", [](const std::string &f) { fixture::WriteFile(f, ""); }},
        {"a folder", [](const std::string &f) { fixture::MakeDirs(f); }},
        {"no owner-read bit",
         [](const std::string &f) { fixture::WriteFile(f, "unique=\"qorv_88f6281_ds211\"\n", 0044); }},
    };
    for (const auto &c : cases) {
        // Each case starts from an empty patch folder, so the file or folder of the previous case
        // is not left in place.
        fixture::RemoveTree(kPatch);
        fixture::MakeDirs(kPatch);
        c.make(file);
        PatchVersionInfo info;
        int code = 0;
        EXPECT_EQ(UPDTGetPatchVersion(kPatch.c_str(), &info, &code), -1) << c.what;
        EXPECT_EQ(code, 7) << c.what;
    }
    EXPECT_TRUE(fixture::SyslogHas("the file [" + file + "]"));
}

TEST(PatchVersion, EachMissingKeyOrBadVersionGivesItsCodeAndLine)
{
    // A missing "unique" gives 9 and logs nothing; every other missing key or bad value gives 7
    // with its own line.
    struct {
        const char *key;
        const char *value; // null: the key is left out
        int code;
        const char *line; // null: no line
    } cases[] = {
        {"unique", nullptr, 9, nullptr},
        {"majorversion", nullptr, 7, "Fail to read new major version"},
        {"minorversion", nullptr, 7, "Fail to read new minor version"},
        {"buildphase", nullptr, 7, "Fail to read new build phase"},
        {"buildnumber", nullptr, 7, "Fail to read new build number"},
        {"extractsize", nullptr, 7, "Fail to get patch size"},
        {"packageextractsize", nullptr, 7, "Fail to get package size"},
        {"buildnumber", "0", 7, "bad buildnumber or version of patch in [/volume1/upd@te/VERSION]: 0, 4, 2"},
        {"majorversion", "0", 7, "bad buildnumber or version of patch in [/volume1/upd@te/VERSION]: 2636, 0, 2"},
    };
    for (const auto &c : cases) {
        fixture::Patch patch;
        patch.folder = kPatch;
        if (c.value) {
            patch.version[c.key] = c.value;
        } else {
            patch.version.erase(c.key);
        }
        fixture::LayOutPatch(patch);
        // Counting the lines before the call shows whether the call added any, which the no-line
        // case checks.
        size_t nBefore = fixture::SyslogLines().size();
        PatchVersionInfo info;
        int code = 0;
        EXPECT_EQ(UPDTGetPatchVersion(kPatch.c_str(), &info, &code), -1) << c.key;
        EXPECT_EQ(code, c.code) << c.key;
        std::vector<std::string> lines = fixture::SyslogLines();
        if (c.line) {
            EXPECT_TRUE(fixture::SyslogHas(c.line)) << c.key << ": no syslog line [" << c.line << "]";
        } else {
            EXPECT_EQ(lines.size(), nBefore) << "a patch without \"unique\" logs nothing: " << lines.back();
        }
    }
}

TEST(CompareVersion, MajorReleaseGatesAndBuild)
{
    // Message() is expected to hold the extramsg line itself, with its quotes and a line break at
    // the end.
    const char *k22 = "extramsg=\"Please upgrade to KXM 2.2 first.\"\n";
    const char *k40 = "extramsg=\"Please upgrade to KXM 4.0 first.\"\n";
    struct {
        const char *what;
        SystemVersionInfo system;
        PatchVersionInfo patch;
        int fNetwork;
        int fEqual;
        int result;
        int code;
        const char *message;
    } cases[] = {
        {"installed major 1", System(1, 9, 100), Patch(4, 2, 2636), 1, 0, -1, 13, ""},
        {"patch major 1", System(4, 1, 2600), Patch(1, 9, 2636), 0, 0, -1, 13, ""},
        {"installed 2.0", System(2, 0, 700), Patch(4, 2, 2636), 0, 0, -1, 20, k22},
        {"installed 2.1", System(2, 1, 800), Patch(4, 2, 2636), 0, 0, -1, 20, k40},
        {"installed 3.99", System(3, 99, 1900), Patch(4, 2, 2636), 0, 0, -1, 20, k40},
        {"installed 4.0", System(4, 0, 2000), Patch(4, 2, 2636), 0, 0, 0, 0, ""},
        {"installed 2.0 over the network", System(2, 0, 700), Patch(4, 2, 2636), 1, 0, 0, 0, ""},
        {"equal build", System(4, 1, 2636), Patch(4, 2, 2636), 0, 0, -1, 10, ""},
        {"equal build allowed", System(4, 1, 2636), Patch(4, 2, 2636), 1, 1, 0, 0, ""},
        {"older build, equal allowed", System(4, 1, 2637), Patch(4, 2, 2636), 1, 1, -1, 10, ""},
    };
    for (const auto &c : cases) {
        // Removing both files before each case means Message() and UpdaterLog() hold only what
        // this one comparison wrote.
        unlink(SZF_UPDATE_MESSAGE);
        unlink(SZF_UPDATE_LOG);
        int code = 0;
        EXPECT_EQ(UPDTCompareVersion(&c.system, &c.patch, c.fNetwork, c.fEqual, &code), c.result) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(Message(), c.message) << c.what;
        // Only a successful comparison writes "Upgrade from version" to the updater log; every
        // refusal leaves it out.
        bool blLogged = UpdaterLog().find("Upgrade from version") != std::string::npos;
        EXPECT_EQ(blLogged, c.result == 0) << c.what << ": updater log [" << UpdaterLog() << "]";
    }
    // These lines come from separate cases of the table: major 1, installed 2.0, the equal build
    // and the older build 2637.
    EXPECT_TRUE(fixture::SyslogHas("orgMajorVersion=1, patch version: 4"));
    EXPECT_TRUE(fixture::SyslogHas("orgKXMVersion=200"));
    EXPECT_TRUE(fixture::SyslogHas("orgBuildNumber = 2636, newBuildNumber=2636"));
    EXPECT_TRUE(fixture::SyslogHas("orgBuildNumber = 2637, newBuildNumber=2636"));
}

TEST(CompareVersion, SuccessLogsBothReleasesToTheUpdaterLog)
{
    SystemVersionInfo system = System(4, 1, 2600);
    system.phase = 3;
    PatchVersionInfo patch = Patch(4, 2, 2636);
    patch.phase = 1;
    int code = 0;
    ASSERT_EQ(UPDTCompareVersion(&system, &patch, 0, 0, &code), 0);
    // Each release is written as major.minor.phase.build: phase 3 of 4.1 build 2600 gives
    // 4.1.3.2600.
    EXPECT_NE(UpdaterLog().find("\tUpgrade from version 4.1.3.2600 to version 4.2.1.2636\n"), std::string::npos)
        << UpdaterLog();
    EXPECT_TRUE(fixture::SyslogHas("orgBuildNumber = 2600, newBuildNumber=2636"));
}
