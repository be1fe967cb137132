// System facts: byte order and alignment of a system root or platform, the
// platform name, the patch file list, the kernel's flags and serial
// numbers (through the appliance's kernel files), and the memory figures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_sysfacts.h"

namespace
{

// RootFact rebuilds this fixed system root for every case, so no fact file carries over from the
// case before.
const char *kRoot = "/tmp/oldroot";

// Lays out a system root whose fact file holds `content` (null: no file).
void RootFact(const char *name, const char *content)
{
    // The old tree is removed first, so a case with null content really has no fact file.
    fixture::RemoveTree(kRoot);
    fixture::MakeDirs(std::string(kRoot) + "/.system_info");
    if (content) {
        fixture::WriteFile(std::string(kRoot) + "/.system_info/" + name, content);
    }
}

std::string Str(const char *sz)
{
    // Null texts print as "(null)" in the traces, because building a std::string from a null
    // pointer is not allowed.
    return sz ? sz : "(null)";
}

// A readable "big" or "little" word in the root's endian file wins over the platform, and a
// trailing newline is accepted. The word is case-sensitive: "Big" is unknown. An unknown word, an
// empty file or a missing file falls back to the platform. With a root but no platform the result
// is -1. Without a root, a null platform gives little. ppc, ppc8548 and powerpc7448 give big,
// while 88f6281, 88f6283 and pp give little.
TEST(SystemFacts, EndianComesFromTheRootThenThePlatform)
{
    struct Case {
        const char *file; // content of "endian", null: none
        bool root;
        const char *platform;
        int expected;
        const char *log; // a line that must have been logged, or null
    } cases[] = {
        {"big\n", true, nullptr, QORV_ENDIAN_BIG, nullptr},
        {"little", true, nullptr, QORV_ENDIAN_LITTLE, nullptr},
        {"little\n", true, "powerpc", QORV_ENDIAN_LITTLE, nullptr},
        {"Big\n", true, nullptr, -1, "unknown endian word [Big]"},
        {"Big\n", true, "ppc8548", QORV_ENDIAN_BIG, nullptr},
        {"", true, nullptr, -1, "failed to fgets contents from [/tmp/oldroot/.system_info/endian]"},
        {nullptr, true, nullptr, -1, "[/tmp/oldroot/.system_info/endian] doesn't exist, check model name for endian"},
        {nullptr, true, "88f6281", QORV_ENDIAN_LITTLE, nullptr},
        {nullptr, false, nullptr, QORV_ENDIAN_LITTLE, nullptr},
        {nullptr, false, "powerpc7448", QORV_ENDIAN_BIG, nullptr},
        {nullptr, false, "ppc", QORV_ENDIAN_BIG, nullptr},
        {nullptr, false, "88f6283", QORV_ENDIAN_LITTLE, nullptr},
        {nullptr, false, "pp", QORV_ENDIAN_LITTLE, nullptr},
    };
    for (const Case &c : cases) {
        RootFact("endian", c.file);
        // SCOPED_TRACE tags any failure inside the loop with the case that produced it.
        SCOPED_TRACE("endian file [" + Str(c.file) + "] root " + (c.root ? "given" : "none") + " platform " +
                     Str(c.platform));
        EXPECT_EQ(QORVSystemEndianGet(c.root ? kRoot : nullptr, c.platform), c.expected);
        if (c.log) {
            EXPECT_TRUE(fixture::SyslogHas(c.log)) << "expected the log line: " << c.log;
        }
    }
}

// The alignment file's number wins over the platform: "4" beats ppc. A missing or empty file with
// a null platform gives -1 and logs the path. 88f6281, 88f6282, 88f6180 and powerpc give 8.
// 88f6283, armada370 and, without a root, x86 give 4.
TEST(SystemFacts, AlignmentComesFromTheRootThenThePlatform)
{
    struct Case {
        const char *file; // content of "pgsql_alignment", null: none
        const char *platform;
        int expected;
        const char *log;
    } cases[] = {
        {"8\n", nullptr, 8, nullptr},
        {"4", "ppc", 4, nullptr},
        {nullptr, nullptr, -1,
         "[/tmp/oldroot/.system_info/pgsql_alignment] doesn't exist, check model name for alignment"},
        {"", nullptr, -1, "failed to fgets contents from [/tmp/oldroot/.system_info/pgsql_alignment]"},
        {nullptr, "88f6281", 8, nullptr},
        {nullptr, "88f6282", 8, nullptr},
        {nullptr, "88f6180", 8, nullptr},
        {nullptr, "powerpc", 8, nullptr},
        {nullptr, "88f6283", 4, nullptr},
        {nullptr, "armada370", 4, nullptr},
    };
    for (const Case &c : cases) {
        RootFact("pgsql_alignment", c.file);
        SCOPED_TRACE("alignment file [" + Str(c.file) + "] platform " + Str(c.platform));
        EXPECT_EQ(QORVSystemMaxAlignGet(kRoot, c.platform), c.expected);
        if (c.log) {
            EXPECT_TRUE(fixture::SyslogHas(c.log)) << "expected the log line: " << c.log;
        }
    }
    // Without a root the platform alone decides.
    EXPECT_EQ(QORVSystemMaxAlignGet(nullptr, "88f6281"), 8);
    EXPECT_EQ(QORVSystemMaxAlignGet(nullptr, "x86"), 4);
}

TEST(SystemFacts, RunningSystemAlignmentIsWhatTheDatabaseToolPrints)
{
    // With neither a root nor a platform, the database tool runs once with --dump-alignment, and
    // its first line is the answer. The fake tool prints "8" and then more lines, and the result
    // must still be 8.
    fixture::FakeTool(QORV_PGSQL_CONTROLDATA, "8\nlater lines\n");
    EXPECT_EQ(QORVSystemMaxAlignGet(nullptr, nullptr), 8);
    auto calls = fixture::ToolCalls(QORV_PGSQL_CONTROLDATA);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::vector<std::string>{"--dump-alignment"});

    // A tool that prints nothing leaves the alignment unknown.
    fixture::FakeTool(QORV_PGSQL_CONTROLDATA, "", 1);
    // Empty output gives -1, and the log line names the full command.
    EXPECT_EQ(QORVSystemMaxAlignGet(nullptr, nullptr), -1);
    EXPECT_TRUE(fixture::SyslogHas("failed to fgets contents from [" QORV_PGSQL_CONTROLDATA " --dump-alignment]"));
}

TEST(SystemFacts, RootPathsTooLongForTheSystemNameNoFile)
{
    // A root of 125 characters makes the fact-file path too long, which acts like a missing file.
    // The endian is -1 without a platform, and ppc still yields big.
    std::string root = "/tmp/" + std::string(120, 'r');
    EXPECT_EQ(QORVSystemEndianGet(root.c_str(), nullptr), -1);
    EXPECT_EQ(QORVSystemEndianGet(root.c_str(), "ppc"), QORV_ENDIAN_BIG);
    EXPECT_EQ(QORVSystemMaxAlignGet(root.c_str(), nullptr), -1);
}

// The platform is the text between the first and second '_' of the quoted unique value.
// "qorv_88f6281_ds211" gives "88f6281", and "qorv__ds" gives the empty text. Fewer than two
// underscores fail, and the buffer is left untouched.
TEST(SystemFacts, PlatformIsTheMiddleOfTheModelIdentifier)
{
    struct Case {
        const char *unique; // null: no "unique" key
        int ret;
        const char *platform;
        const char *log;
    } cases[] = {
        {"qorv_88f6281_ds211", 0, "88f6281", nullptr},
        {"qorv_x86_ds3612xs_junior", 0, "x86", nullptr},
        {"qorv__ds", 0, "", nullptr},
        {"qorv_88f6281", -1, nullptr, "failed to parse platform from unique: [qorv_88f6281]"},
        {"qorv", -1, nullptr, "failed to parse platform from unique: [qorv]"},
        {nullptr, -1, nullptr, "failed to get unique from /tmp/info.conf errno=[0x2000 "},
    };
    for (const Case &c : cases) {
        // Either a quoted unique key or an unrelated key, so the missing-key case can be tried.
        fixture::WriteFile("/tmp/info.conf", c.unique ? std::string("unique=\"") + c.unique + "\"\n" : "a=b\n");
        char szPlatform[32] = "untouched";
        SCOPED_TRACE("unique " + Str(c.unique));
        EXPECT_EQ(QORVSystemPlatformGet("/tmp/info.conf", szPlatform, sizeof(szPlatform)), c.ret);
        EXPECT_STREQ(szPlatform, c.platform ? c.platform : "untouched");
        if (c.log) {
            EXPECT_TRUE(fixture::SyslogHas(c.log)) << "expected the log line: " << c.log;
        }
    }
}

TEST(SystemFacts, PlatformRefusesBadArgumentsAndShortBuffers)
{
    fixture::WriteFile("/tmp/info.conf", "unique=\"qorv_88f6281_ds211\"\n");
    char szPlatform[8] = "";
    // A null path, a null buffer and a size of 0 are all refused.
    EXPECT_EQ(QORVSystemPlatformGet(nullptr, szPlatform, sizeof(szPlatform)), -1);
    EXPECT_EQ(QORVSystemPlatformGet("/tmp/info.conf", nullptr, 8), -1);
    EXPECT_EQ(QORVSystemPlatformGet("/tmp/info.conf", szPlatform, 0), -1);
    // "88f6281" and its NUL need 8 bytes; 7 would cut the name.
    EXPECT_EQ(QORVSystemPlatformGet("/tmp/info.conf", szPlatform, 7), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_EQ(QORVSystemPlatformGet("/tmp/info.conf", szPlatform, 8), 0);
    EXPECT_STREQ(szPlatform, "88f6281");
}

// Four names are written 64 bytes apart into a 256-byte block. 128 bytes holds only two rows, so
// the call is refused with ERR_BUFFER_SIZE and count is left at 0.
TEST(SystemFacts, PatchFileListHoldsFourNamesOf64Bytes)
{
    char rgszFiles[4][64];
    memset(rgszFiles, 'x', sizeof(rgszFiles));
    int count = 0;
    ASSERT_EQ(QORVSystemPatchFileGet(rgszFiles[0], sizeof(rgszFiles), &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(rgszFiles[0], "zImage");
    EXPECT_STREQ(rgszFiles[1], "rd.bin");
    EXPECT_STREQ(rgszFiles[2], "updater");
    EXPECT_STREQ(rgszFiles[3], "VERSION");

    EXPECT_EQ(QORVSystemPatchFileGet(nullptr, 256, &count), -1);
    EXPECT_EQ(QORVSystemPatchFileGet(rgszFiles[0], 256, nullptr), -1);
    EXPECT_EQ(QORVSystemPatchFileGet(rgszFiles[0], 0, &count), -1);
    EXPECT_TRUE(fixture::SyslogHas("parameter cannot be NULL"));
    count = 0;
    EXPECT_EQ(QORVSystemPatchFileGet(rgszFiles[0], 128, &count), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_EQ(count, 0) << "a cut list must not be reported as four names";
}

// QORVManUtilIsUsbBoot reads a number from the kernel's dyn-module file. Any non-zero number gives
// 1, as "2" shows. "0" gives 0. Text that is not a number, or a missing file, gives 0 and logs
// why.
TEST(SystemFacts, DynamicModuleFlagOfTheKernel)
{
    struct Case {
        const char *flag; // content of the kernel file, null: none
        int expected;
        const char *log;
    } cases[] = {
        {"1\n", 1, nullptr},
        {"0\n", 0, nullptr},
        {"2", 1, nullptr},
        {"yes\n", 0, "fgets failed for SZF_SYS_HAS_DYN_MODULE"},
        {nullptr, 0, "failed to open /proc/sys/kernel/qorv_dyn_module"},
    };
    // Lays out the default appliance files once before the cases rewrite or remove the flag file.
    fixture::LayOut({});
    for (const Case &c : cases) {
        if (c.flag) {
            fixture::WriteFile(SZF_SYS_HAS_DYN_MODULE, c.flag);
        } else {
            unlink(SZF_SYS_HAS_DYN_MODULE);
        }
        SCOPED_TRACE("qorv_dyn_module [" + Str(c.flag) + "]");
        EXPECT_EQ(QORVManUtilIsUsbBoot(), c.expected);
        if (c.log) {
            EXPECT_TRUE(fixture::SyslogHas(c.log)) << "expected the log line: " << c.log;
        }
    }
}

// Without a hardware version file, an identifier ending in "_junior", or "sdkdebug_x", gives 1,
// but "_junior" in the middle does not. Otherwise the hardware version, minus its last character,
// must end in lowercase "-j". For example, "ds211-j\n" gives 1 while "ds211-j" becomes "ds211-"
// and gives 0.
TEST(SystemFacts, JuniorModelFromTheIdentifierOrTheHardwareVersion)
{
    struct Case {
        const char *unique;
        const char *hwVersion; // null: no kernel file
        int expected;
    } cases[] = {
        {"qorv_88f6281_ds211", "-j\n", 1},
        {"qorv_88f6281_ds211", "-j", 0}, // the last character always goes
        {"qorv_88f6281_ds211", "ds211-j\n", 1},
        {"qorv_88f6281_ds211", "ds211-j", 0},
        {"qorv_88f6281_ds211", "ds211-J\n", 0},
        {"qorv_88f6281_ds211", "j\n", 0},
        {"qorv_88f6281_ds211", "", 0},
        {"qorv_88f6281_ds211", nullptr, 0},
        {"qorv_88f6281_ds211", "ds211\n", 0},
        {"sdkdebug_x", nullptr, 1},
        {"qorv_88f6281_ds110_junior", nullptr, 1},
        {"qorv_88f6281_junior_x", "\n", 0},
        {"q_j", "-j\n", 0}, // an identifier under 6 characters decides alone
    };
    for (const Case &c : cases) {
        fixture::Appliance appliance;
        appliance.unique = c.unique;
        appliance.hwVersion = c.hwVersion ? c.hwVersion : "";
        fixture::LayOut(appliance);
        // LayOut writes the hardware version file even when it is empty, so the null case removes
        // it afterwards.
        if (!c.hwVersion) {
            unlink(SZF_SYS_HW_VERSION);
        }
        SCOPED_TRACE("unique " + Str(c.unique) + " hardware version [" + Str(c.hwVersion) + "]");
        EXPECT_EQ(QORVManUtilIsJuniorModel(), c.expected);
    }
    // No model identifier at all.
    fixture::WriteFile("/etc.defaults/qorvinfo.conf", "");
    fixture::WriteFile(SZF_SYS_HW_VERSION, "-j\n");
    EXPECT_EQ(QORVManUtilIsJuniorModel(), 0);
}

// Each serial number stops at its first line feed and is cut to fit the buffer. A 5-byte buffer
// takes "1130" and its NUL, and a 1-byte buffer holds only the NUL.
TEST(SystemFacts, SerialNumbersAreCutAtTheirLineFeed)
{
    struct Case {
        const char *serial;
        const char *customSerial;
        int cbBuf;
        const char *expectSerial;
        const char *expectCustom;
    } cases[] = {
        {"1130LWN000123\n", "", 64, "1130LWN000123", ""},
        {"1130LWN000123", "C0FFEE\nrest\n", 64, "1130LWN000123", "C0FFEE"},
        {"1130LWN000123\n", "AB", 5, "1130", "AB"},
        {"\n", "X", 1, "", ""},
    };
    for (const Case &c : cases) {
        fixture::Appliance appliance;
        appliance.serial = c.serial;
        appliance.customSerial = c.customSerial;
        fixture::LayOut(appliance);
        // The buffers are exactly cbBuf bytes of filler, so each call must place its own NUL
        // within them.
        std::string serial(static_cast<size_t>(c.cbBuf), 'x'), custom(static_cast<size_t>(c.cbBuf), 'x');
        SCOPED_TRACE("serial [" + Str(c.serial) + "] custom [" + Str(c.customSerial) + "] buffer " +
                     std::to_string(c.cbBuf));
        EXPECT_EQ(QORVSerialNumberGet(serial.data(), c.cbBuf), 0);
        EXPECT_STREQ(serial.c_str(), c.expectSerial);
        EXPECT_EQ(QORVCustomSerialNumberGet(custom.data(), c.cbBuf), 0);
        EXPECT_STREQ(custom.c_str(), c.expectCustom);
    }
}

TEST(SystemFacts, SerialNumberFailures)
{
    fixture::LayOut({});
    char szSerial[32];
    // The cases are a null buffer, a size of 0, and the serial types 2 and -1, which are all
    // refused.
    EXPECT_EQ(QORVExternalGetSerialNumber(nullptr, 32, QORV_SERIAL), -1);
    EXPECT_TRUE(fixture::SyslogHas("szSerial can't be null"));
    EXPECT_EQ(QORVExternalGetSerialNumber(szSerial, 0, QORV_SERIAL), -1);
    EXPECT_TRUE(fixture::SyslogHas("cbSize(0) must be large than 0"));
    EXPECT_EQ(QORVExternalGetSerialNumber(szSerial, 32, 2), -1);
    EXPECT_EQ(QORVExternalGetSerialNumber(szSerial, 32, -1), -1);
    // With the custom serial file gone, reading it fails instead of returning an empty number.
    unlink(SZF_SYS_CUSTOM_SERIAL);
    EXPECT_EQ(QORVCustomSerialNumberGet(szSerial, sizeof(szSerial)), -1);
}

TEST(SystemFacts, MemoryFiguresAreThoseOfTheKernel)
{
    // What the kernel reports, found by name.
    std::map<std::string, unsigned long> kernel;
    // Each /proc/meminfo line is read as its name with the colon, a number, and the rest of the
    // line (the unit). Reading stops at the first line that does not fit that form.
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    unsigned long value;
    std::string unit;
    while (meminfo >> name >> value) {
        kernel[name] = value;
        std::getline(meminfo, unit);
    }
    QORVMEMINFO mem = {};
    ASSERT_EQ(QORVSystemMemInfoGet(&mem), 0);
    // Only MemTotal is fixed between the two reads. The other figures change from moment to
    // moment, so they are checked against bounds only.
    EXPECT_EQ(mem.MemTotal, kernel["MemTotal:"]);
    EXPECT_GT(mem.MemFree, 0u);
    EXPECT_LE(mem.MemFree, mem.MemTotal);
    EXPECT_GT(mem.Cached, 0u) << "Cached must be read although newer kernels list other lines before it";
    EXPECT_LE(mem.Buffers, mem.MemTotal);
    EXPECT_LE(mem.Cached, mem.MemTotal);

    // A null output structure is refused and logs "Bad parameters".
    EXPECT_EQ(QORVSystemMemInfoGet(nullptr), -1);
    EXPECT_TRUE(fixture::SyslogHas("Bad parameters"));
}

} // namespace
