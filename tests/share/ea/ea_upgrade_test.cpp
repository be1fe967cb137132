// The upgrade of an entry's streams from the older layouts: the folder of
// per-attribute files, a Mac client's "._" companion, the resource file
// with its Mac flags, and other legacy streams.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "ea_bytes.h"
#include "fixture.h"
#include "platform.h"
#include "qlib_err.h"
#include "qorv_ea.h"

namespace
{

// Sets only the access time of path, not following a link; UTIME_OMIT keeps the modification time.
// The cases use it to make the companion older than the attribute files, or as recent as them.
void SetAtime(const std::string &path, time_t t)
{
    struct timespec ts[2] = {{t, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The values of a stream file by name, read through the handle.
std::map<std::string, std::string> Attributes(const std::string &path)
{
    std::map<std::string, std::string> out;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return out;
    }
    PQORVEAS p = QORVEASOpen(fd, QORV_EAS_RDLOCK);
    for (int i = 0; p && i < p->hdr.nAttr; ++i) {
        std::string v(p->pEntries[i].cbValue, '\0');
        pread(fd, v.data(), v.size(), p->pEntries[i].offValue);
        out[p->pEntries[i].szName] = v;
    }
    if (p) {
        QORVEASClose(p);
    }
    close(fd);
    return out;
}

const std::string kDir = "/volume1/photo";
const std::string kUpgradedFile = kDir + "/a.jpg";
const std::string kStream = kDir + "/@eaDir/a.jpg@QorvEAStream";
const std::string kEntry = kDir + "/@eaDir/a.jpg";
const std::string kCompanion = kDir + "/._a.jpg";
// The magic and version that StreamFile also begins with; the cases below take a companion only
// when it starts with these bytes.
const std::string kMagic = std::string("\x00\x05\x16\x07", 4) + Be32(0x00020000);

// Each case starts from a share folder holding only a.jpg, with mode 0664, which is the mode the
// resource cases check against. A fake ACL tool records its calls so they can be counted.
void Fresh()
{
    fixture::RemoveTree(kDir);
    fixture::MakeDirs(kDir);
    fixture::WriteFile(kUpgradedFile, "jpeg", 0664);
    fixture::FakeTool(QORV_ACL_TOOL);
}

TEST(EAUpgradeStream, AttributeFilesBecomeTheStreamFile)
{
    Fresh();
    fixture::WriteFile(kEntry + "/user.tag", "red");
    fixture::WriteFile(kEntry + "/com.apple.FinderInfo", std::string(32, 'f'));
    fixture::WriteFile(kEntry + "/QORV:Resource", "keep");
    fixture::WriteFile(kEntry + "/other:stream", "keep");
    fixture::WriteFile(kCompanion, kMagic + "older");
    // The companion's access time of 1000 is older than user.tag's 2000, so the attribute files
    // are what gets converted.
    SetAtime(kCompanion, 1000);
    SetAtime(kEntry + "/user.tag", 2000);
    SetAtime(kEntry + "/com.apple.FinderInfo", 1500);
    // Across these cases, 0 means something was converted, 1 that the target already exists, 2
    // that there is nothing to convert and -1 a bad argument.
    EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), QORV_EA_STREAM), 0);
    // Only user.tag and com.apple.FinderInfo reach the stream file; the names with a colon are not
    // taken as attributes here.
    EXPECT_EQ(Attributes(kStream), (std::map<std::string, std::string>{
                                       {"user.tag", "red"}, {"com.apple.FinderInfo", std::string(32, 'f')}}));
    // Only what reached the stream file is gone; the folder stays for the rest.
    EXPECT_FALSE(fixture::Exists(kEntry + "/user.tag"));
    EXPECT_FALSE(fixture::Exists(kEntry + "/com.apple.FinderInfo"));
    EXPECT_TRUE(fixture::Exists(kEntry + "/QORV:Resource"));
    EXPECT_TRUE(fixture::Exists(kCompanion));
    // Done already.
    EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), QORV_EA_STREAM), 1);
    EXPECT_TRUE(fixture::Exists(kEntry + "/other:stream"));
}

TEST(EAUpgradeStream, ANewerCompanionTakesThePlaceOfTheStreamFile)
{
    Fresh();
    fixture::WriteFile(kEntry + "/user.tag", "red");
    fixture::WriteFile(kCompanion, kMagic + "mac");
    SetAtime(kEntry + "/user.tag", 1000);
    SetAtime(kCompanion, 1000); // as recent is enough
    EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), QORV_EA_STREAM), 0);
    // The companion becomes the stream file byte for byte, so the attribute file is left behind
    // untouched.
    EXPECT_EQ(fixture::ReadFile(kStream), kMagic + "mac");
    EXPECT_FALSE(fixture::Exists(kCompanion));
    EXPECT_TRUE(fixture::Exists(kEntry + "/user.tag"));
    EXPECT_EQ(fixture::ToolCalls(QORV_ACL_TOOL).size(), 0u); // the EA folder was there
}

TEST(EAUpgradeStream, NothingToConvertAndCompanionsThatDoNotCount)
{
    Fresh();
    fixture::MakeDirs(kEntry);
    // An entry folder with nothing in it gives 2 and is removed.
    EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), QORV_EA_STREAM), 2);
    EXPECT_FALSE(fixture::Exists(kEntry)); // the empty folder goes

    // Only legacy streams of the system and foreign names: nothing to do.
    fixture::WriteFile(kEntry + "/QORV:Resource", "r");
    fixture::WriteFile(kEntry + "/x:y", "r");
    EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), QORV_EA_STREAM), 2);
    EXPECT_TRUE(fixture::Exists(kEntry + "/QORV:Resource"));

    // A companion without the magic, or a link in its place, is not taken.
    fixture::RemoveTree(kDir + "/@eaDir");
    // A companion without the magic gives 2.
    fixture::WriteFile(kCompanion, "not apple double");
    EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), QORV_EA_STREAM), 2);
    fixture::WriteFile("/volume1/elsewhere", kMagic);
    fixture::RemoveTree(kCompanion);
    // A link is refused even though its target starts with the magic: the target stays and no
    // stream file appears.
    ASSERT_EQ(symlink("/volume1/elsewhere", kCompanion.c_str()), 0);
    EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), QORV_EA_STREAM), 2);
    EXPECT_TRUE(fixture::Exists("/volume1/elsewhere"));
    EXPECT_FALSE(fixture::Exists(kStream));

    // A companion whose name cannot be built: nothing converted, no failure.
    std::string longName = kDir + "/" + std::string(254, 'l');
    fixture::WriteFile(longName, "");
    EXPECT_EQ(QORVEAUpgrade(longName.c_str(), QORV_EA_STREAM), 0);

    QLIBCErrSetCode(0);
    // An unknown stream kind and a null path both return -1.
    EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), "Other"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORVEAUpgrade(nullptr, QORV_EA_STREAM), -1);
}

TEST(EAUpgradeStream, AStreamFileAsALinkIsNeverWrittenThrough)
{
    Fresh();
    fixture::WriteFile(kEntry + "/user.tag", "red");
    fixture::WriteFile("/volume1/victim", "");
    fixture::MakeDirs(kDir + "/@eaDir");
    // The link is there before the check: it counts as the stream file.
    ASSERT_EQ(symlink("/volume1/victim", kStream.c_str()), 0);
    // A link already in place returns 1, as for an existing stream file, and nothing reaches its
    // target.
    EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), QORV_EA_STREAM), 1);
    EXPECT_EQ(fixture::ReadFile("/volume1/victim"), "");
}

// A resource file of the older layout: Finder info (entry 9) with the
// Finder flags at +8, AFP file info (entry 14) with its attributes at +2.
std::string ResourceFile(uint16_t finderFlags, uint16_t afpAttrs, bool withEntries = true)
{
    // Eight magic bytes and a 16-byte filler come before the two-byte entry count, which sits at
    // 24.
    std::string f = kMagic + "Mac OS X        ";
    if (!withEntries) {
        // With one descriptor, id 2, the header ends at 24 + 2 + 12 = 38, and that descriptor
        // points there with length 0, so no Finder or AFP info is present.
        return f + Be16(1) + Be32(2) + Be32(38) + Be32(0);
    }
    // Two descriptors end the header at 50. Finder info fills 50 to 81 with its flags at 58, and
    // AFP info fills 82 to 97 with its attributes at 84.
    f += Be16(2) + Be32(9) + Be32(50) + Be32(32) + Be32(14) + Be32(82) + Be32(16);
    f += std::string(8, '\0') + Be16(finderFlags) + std::string(22, '\0');
    f += Be16(0) + Be16(afpAttrs) + std::string(12, '\0');
    return f;
}

TEST(EAUpgradeResource, TheResourceFileMovesAndItsFlagsReachTheFile)
{
    struct Case {
        const char *what;
        uint16_t finder, afp;
        mode_t mode, modeAfter;
        const char *request;
    } cases[] = {
        {"plain", 0, 0, 0664, 0664, "518"},              // writable keeps its own bits
        {"write-inhibit", 0, 0x0020, 0664, 0444, "518"}, // read-only
        {"no write bit", 0, 0, 0444, 0444, "518"},
        {"afp invisible", 0, 0x0001, 0640, 0640, "515"},
        {"finder invisible", 0x4000, 0, 0600, 0600, "515"},
    };
    // For each case, the file moves unchanged to the @QorvResource name and the entry folder goes.
    // The mode follows the write-inhibit bit, and exactly one PLAT_SYS_EA_UPGRADE call is recorded
    // with the path and request. Request "515" goes with the file being SMB hidden afterwards.
    for (const auto &c : cases) {
        Fresh();
        ASSERT_EQ(chmod(kUpgradedFile.c_str(), c.mode), 0);
        fixture::WriteFile(kEntry + "/QORV:Resource", ResourceFile(c.finder, c.afp));
        // Calls are counted before, so only this upgrade's call is checked.
        size_t before = fixture::SyscallCalls(PLAT_SYS_EA_UPGRADE).size();
        EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), QORV_EA_RESOURCE), 0) << c.what;
        EXPECT_EQ(fixture::ReadFile(kDir + "/@eaDir/a.jpg@QorvResource"), ResourceFile(c.finder, c.afp)) << c.what;
        EXPECT_FALSE(fixture::Exists(kEntry)) << c.what;
        EXPECT_EQ(fixture::ModeOf(kUpgradedFile), c.modeAfter) << c.what;
        auto calls = fixture::SyscallCalls(PLAT_SYS_EA_UPGRADE);
        ASSERT_EQ(calls.size(), before + 1) << c.what;
        EXPECT_EQ(calls.back(), kUpgradedFile + " " + c.request) << c.what;
        bool hidden = std::string(c.request) == "515";
        EXPECT_EQ((PLATSmbAttrGet(kUpgradedFile.c_str()) & PLAT_SMB_HIDDEN) != 0, hidden) << c.what;
        EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), QORV_EA_RESOURCE), 1) << c.what;
    }
    // An SMB hidden file stays hidden.
    Fresh();
    fixture::WriteFile(kEntry + "/QORV:Resource", ResourceFile(0, 0));
    // The direct call leaves the file SMB hidden. The upgrade then requests "515" even though the
    // resource file carries no invisible flag.
    ASSERT_EQ(PLATSyscall(PLAT_SYS_EA_UPGRADE, reinterpret_cast<long>(kUpgradedFile.c_str()), 0x203), 0);
    EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), QORV_EA_RESOURCE), 0);
    EXPECT_EQ(fixture::SyscallCalls(PLAT_SYS_EA_UPGRADE).back(), kUpgradedFile + " 515");
}

TEST(EAUpgradeResource, AResourceFileWithoutMacFlagsMovesAndLeavesTheFile)
{
    Fresh();
    // Without an entry folder there is nothing to move, which gives 2.
    EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), QORV_EA_RESOURCE), 2);
    // One resource file has no Finder or AFP entry, and one is too short for a header.
    for (const std::string &content : {ResourceFile(0, 0x21, false), std::string("short")}) {
        Fresh();
        fixture::WriteFile(kEntry + "/QORV:Resource", content);
        fixture::WriteFile(kEntry + "/more", "x");
        size_t before = fixture::SyscallCalls(PLAT_SYS_EA_UPGRADE).size();
        QLIBCErrSetCode(0);
        // The upgrade still returns 0 with an error code left set. The mode is unchanged and no
        // syscall is made.
        EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), QORV_EA_RESOURCE), 0);
        EXPECT_NE(QLIBCErrGet(), 0); // noted, not failed
        EXPECT_EQ(fixture::ModeOf(kUpgradedFile), 0664u);
        EXPECT_EQ(fixture::SyscallCalls(PLAT_SYS_EA_UPGRADE).size(), before);
        EXPECT_TRUE(fixture::Exists(kEntry + "/more")); // a folder in use stays
    }
}

TEST(EAUpgradeLegacy, OtherSystemStreamsGetTheirCurrentNames)
{
    Fresh();
    // The legacy name ending in ":L" is renamed to the "@L" form with its content kept; a second
    // call returns 1 and an unknown legacy name returns 2.
    fixture::WriteFile(kEntry + "/QORV:Thumb:L", "t");
    EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), "QORV:Thumb:L"), 0);
    EXPECT_EQ(fixture::ReadFile(kEntry + "/QORV:Thumb@L"), "t");
    EXPECT_FALSE(fixture::Exists(kEntry + "/QORV:Thumb:L"));
    EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), "QORV:Thumb:L"), 1);
    EXPECT_EQ(QORVEAUpgrade(kUpgradedFile.c_str(), "QORV:Other"), 2);
}

} // namespace
