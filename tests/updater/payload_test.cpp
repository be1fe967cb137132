// The payload step of a patch run on a real data volume (a tmpfs at
// "/volume1" holding the patch folder "upd@te"): "hda1.tgz", a real
// xz-compressed tar, decompressed by xz into "QorvUpgrade.tar" or moved as
// "QorvUpgrade.tar.gz", the group-install tools, the packages, and what
// every failure leaves on the volume.
#include <gtest/gtest.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "payload.h"
#include "updater.h"
#include "updater_checks.h"

namespace
{

using Files = std::map<std::string, std::string>;

// xz replaced by a shell script for the life of the object.
class StandInXz
{
  public:
    // The real xz bytes are read in the initializer, before FakeTool overwrites the binary;
    // reversing the order would save the script and restore it at the end.
    explicit StandInXz(const std::string &script) : real(fixture::ReadFile(kXz))
    {
        fixture::FakeTool(kXz, "", 0, script);
    }
    // Writing the saved bytes back with mode 0755 puts the working xz in place again, so the
    // script lasts only as long as the object.
    ~StandInXz() { fixture::WriteFile(kXz, real, 0755); }
    // Copying is deleted so only one object holds and writes back the saved binary.
    StandInXz(const StandInXz &) = delete;
    StandInXz &operator=(const StandInXz &) = delete;

  private:
    static constexpr const char *kXz = "/usr/bin/xz";
    std::string real;
};

// True when a syslog line after the first `from` contains the text.

PatchVersionInfo Sizes(int64_t llExtract, int64_t llPackage)
{
    // Every other field stays zero; only the two sizes the payload step reads are set, both in
    // KiB, as the cases derive them from FreeKiB.
    PatchVersionInfo info = {};
    info.extractsize = llExtract;
    info.packageextractsize = llPackage;
    return info;
}

class Payload : public testing::Test
{
  protected:
    // Lays out a 64-unit volume at kVolume with an empty patch folder on it and points the step at
    // both; the failure test calls this again for each case to start from the same layout.
    void SetUp() override
    {
        fixture::LayOut(fixture::Appliance{});
        fixture::LayOutVolumes({{kVolume, 64}});
        fixture::LayOutPatch({});
        // The step and the helpers Vol, InPatch and FreeKiB all read these two globals, so a test
        // changes the target volume only through Use.
        Use(kPatch, kVolume);
        // Removing the progress file means a later read sees only what the step under test wrote.
        unlink(SZF_UPDATE_PROGRESS);
    }

    static void Use(const std::string &patch, const std::string &volume)
    {
        (void)snprintf(gszUpdaterPath, sizeof(gszUpdaterPath), "%s", patch.c_str());
        (void)snprintf(gszVolumePath, sizeof(gszVolumePath), "%s", volume.c_str());
    }

    // Makes "hda1.tgz" of the patch folder from the files (tar, then xz);
    // remembers the tar and the compressed bytes.
    void PutPayload(const Files &files)
    {
        // Clears files of an earlier call so the tar holds exactly the given files.
        fixture::RemoveTree("/tmp/payload");
        // With -C the members keep relative names such as "bin/big", which is where they land
        // under the volume when extracted.
        std::vector<std::string> argv = {"tar", "-cf", "/tmp/payload.tar", "-C", "/tmp/payload"};
        for (const auto &[name, content] : files) {
            fixture::WriteFile("/tmp/payload/" + name, content);
            argv.push_back(name);
        }
        ASSERT_EQ(fixture::Run(argv).exitCode, 0);
        // -0 is the fastest preset, -f overwrites an old .xz, and -k keeps the tar so its bytes
        // can be compared with the decompressed result.
        ASSERT_EQ(fixture::Run({"xz", "-0", "-f", "-k", "/tmp/payload.tar"}).exitCode, 0);
        tar = fixture::ReadFile("/tmp/payload.tar");
        compressed = fixture::ReadFile("/tmp/payload.tar.xz");
        fixture::WriteFile(std::string(gszUpdaterPath) + "/hda1.tgz", compressed);
    }
    void PutPayload()
    {
        // 300000 random bytes hardly shrink under xz, so the payload and its tar have real sizes.
        PutPayload({{"etc.defaults/VERSION", "buildnumber=\"2636\"\n"}, {"bin/big", Random(300000, 1)}});
    }

    static std::string Vol(const std::string &name) { return std::string(gszVolumePath) + "/" + name; }
    static std::string InPatch(const std::string &name) { return std::string(gszUpdaterPath) + "/" + name; }

    // KiB the volume has free now, as the step computes it.
    static int64_t FreeKiB()
    {
        struct statfs st;
        EXPECT_EQ(statfs(gszVolumePath, &st), 0);
        // For example 4096-byte blocks with 2560 available give 4096 * 2560 / 1024 = 10240 KiB.
        return static_cast<int64_t>(st.f_bsize * st.f_bavail / 1024);
    }

    std::string tar;
    std::string compressed;
};

TEST_F(Payload, DecompressedWhenTheVolumeHasRoomElseMoved)
{
    // Each case gives the sizes and force flag, and which of the two placements must follow.
    struct Case {
        const char *name;
        // 1 stands for the "-x" run named in the cases, which decompresses whatever the sizes say.
        int force;
        int64_t extract; // INT64_MIN: free - 10240 - package + delta
        int64_t package;
        int64_t delta;
        // true expects QorvUpgrade.tar on the volume, false expects the moved QorvUpgrade.tar.gz.
        bool decompressed;
        const char *logged; // "" none
    } cases[] = {
        {"-x without recorded sizes", 1, 0, 0, 0, true, ""},
        {"-x on a volume without room", 1, INT64_MAX, 0, 0, true, ""},
        {"no recorded sizes", 0, 0, 0, 0, false, "Bad parameters 0"},
        {"sizes adding up below 0", 0, -5, 2, 0, false, "Bad parameters -3"},
        {"room for exactly payload, packages and 10 MiB", 0, INT64_MIN, 2048, 0, true, ""},
        {"one KiB short", 0, INT64_MIN, 2048, 1, false, "> free space"},
        {"sizes past any volume", 0, INT64_MAX, INT64_MAX, 0, false, "Require 9223372036854786047 KB > free space"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Outputs of the previous case would both satisfy the Exists checks and take up free
        // space, so they are removed first.
        fixture::RemoveTree(Vol("QorvUpgrade.tar"));
        fixture::RemoveTree(Vol("QorvUpgrade.tar.gz"));
        // The payload is written before the free space is measured, because hda1.tgz itself takes
        // room on the same volume.
        PutPayload();
        // The expected line for INT64_MAX sizes is INT64_MAX plus 10240. With 60000 KiB free and
        // package 2048, extract is 60000 - 10240 - 2048 = 47712, so extract, packages and spare
        // fill the volume exactly and it decompresses. A delta of 1 makes 47713, one KiB short, so
        // it moves.
        int64_t extract = c.extract == INT64_MIN ? FreeKiB() - UPDT_PAYLOAD_SPARE_KIB - c.package + c.delta : c.extract;
        PatchVersionInfo info = Sizes(extract, c.package);
        // Syslog lines counted before the call, so LoggedSince sees only lines from this call.
        size_t logMark = fixture::SyslogLines().size();

        // The step returns 0 both when it decompresses and when it moves; the files show which
        // happened.
        ASSERT_EQ(UPDTPlacePayload(&info, c.force), 0);

        if (c.decompressed) {
            EXPECT_TRUE(LoggedSince(logMark, "Decompress hda1.tgz to QorvUpgrade.tar"));
            ASSERT_TRUE(fixture::Exists(Vol("QorvUpgrade.tar"))) << "the payload was not decompressed";
            // An empty first difference means the decompressed file equals the tar byte for byte.
            EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(Vol("QorvUpgrade.tar")), tar), "");
            EXPECT_FALSE(fixture::Exists(Vol("QorvUpgrade.tar.gz")));
            EXPECT_TRUE(fixture::Exists(InPatch("hda1.tgz"))) << "xz -cd keeps the payload in the patch folder";
        } else {
            EXPECT_TRUE(LoggedSince(logMark, "Move hda1.tgz to QorvUpgrade.tar.gz"));
            ASSERT_TRUE(fixture::Exists(Vol("QorvUpgrade.tar.gz"))) << "the payload was not moved";
            EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(Vol("QorvUpgrade.tar.gz")), compressed), "");
            EXPECT_FALSE(fixture::Exists(Vol("QorvUpgrade.tar")));
            EXPECT_FALSE(fixture::Exists(InPatch("hda1.tgz"))) << "a moved payload leaves the patch folder";
        }
        // An empty text means the case checks no extra log line.
        if (*c.logged) {
            EXPECT_TRUE(LoggedSince(logMark, c.logged)) << "expected the log line: " << c.logged;
        }
    }
}

// SetUp leaves no hda1.tgz in the patch folder, so even a forced run returns 0 and puts nothing on
// the volume.
TEST_F(Payload, PatchWithoutPayloadPasses)
{
    PatchVersionInfo info = Sizes(1024, 0);
    EXPECT_EQ(UPDTPlacePayload(&info, 1), 0);
    EXPECT_FALSE(fixture::Exists(Vol("QorvUpgrade.tar")));
    EXPECT_FALSE(fixture::Exists(Vol("QorvUpgrade.tar.gz")));
}

// The progress file during a decompression that lasts over a second: a
// stand-in xz writes 2 MiB and takes its time before it ends.
TEST_F(Payload, ProgressFollowsTheArchiveUpTo70)
{
    // The script ignores its input, prints 2 MiB of zeros and then waits, so the progress is taken
    // while all 2048 KiB are already written. That gives 2048 / 4096 * 70 = 35 and 2048 / 1024 *
    // 70 = 140, which is held at 70.
    StandInXz xz("head -c 2097152 /dev/zero; sleep 1.6");
    struct {
        int64_t extract;
        const char *line;
    } cases[] = {
        {4096, "C:35:"}, // half of the recorded size
        {1024, "C:70:"}, // twice the recorded size still stops at 70
        {0, "C:0:"},     // no recorded size: no division by 0
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.extract);
        // Rewritten for each case because the step places nothing when hda1.tgz is absent, as
        // PatchWithoutPayloadPasses shows.
        fixture::WriteFile(InPatch("hda1.tgz"), "not read by the stand-in");
        // Emptied so the prefix compared below comes from this case's run only.
        fixture::WriteFile(SZF_UPDATE_PROGRESS, "");
        PatchVersionInfo info = Sizes(c.extract, 0);
        ASSERT_EQ(UPDTPlacePayload(&info, 1), 0);
        // Only the expected line's length is compared, since the written line carries padding
        // after it.
        EXPECT_EQ(fixture::ReadFile(SZF_UPDATE_PROGRESS).substr(0, std::string(c.line).size()), c.line);
        EXPECT_EQ(fixture::ReadFile(Vol("QorvUpgrade.tar")).size(), 2097152U);
    }
    // The calls recorded for the scripted xz show the step asks for "-cd <payload>", decompression
    // to standard output.
    auto calls = fixture::ToolCalls("/usr/bin/xz");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], (std::vector<std::string>{"-cd", InPatch("hda1.tgz")}));
}

TEST_F(Payload, GroupInstallTakesTheStorageToolsOutOfTheArchive)
{
    // The mark makes the step take the storage tools out of the archive; it is written once for
    // both cases.
    fixture::WriteFile(UPDT_GROUP_INSTALL_MARK, "");
    struct {
        const char *name;
        bool module;
    } cases[] = {{"with the device-mapper module", true}, {"without it", false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        // Tools from the previous case, above all dm-mod.ko, would otherwise pass the checks of
        // the case without the module.
        for (const char *dir : {"sbin", "usr", "lib"}) {
            fixture::RemoveTree(Vol(dir));
        }
        // "other" sits in the same folder as spacetool but must not be taken out, so only the
        // named tools are extracted.
        Files files = {{"sbin/lvm", "lvm of the new release"},
                       {"usr/qorv/bin/spacetool", "spacetool of the new release"},
                       {"usr/qorv/bin/other", "not a tool of the group install"}};
        if (c.module) {
            files["lib/modules/dm-mod.ko"] = "module";
        }
        PutPayload(files);
        PatchVersionInfo info = Sizes(1024, 0);
        // Without force, 1024 KiB plus the spare fits the volume, so the payload is also
        // decompressed, as the QorvUpgrade.tar check expects.
        ASSERT_EQ(UPDTPlacePayload(&info, 0), 0);
        EXPECT_TRUE(fixture::SyslogHas("Get tools for group install"));
        EXPECT_EQ(fixture::ReadFile(Vol("sbin/lvm")), "lvm of the new release");
        EXPECT_EQ(fixture::ReadFile(Vol("usr/qorv/bin/spacetool")), "spacetool of the new release");
        EXPECT_FALSE(fixture::Exists(Vol("usr/qorv/bin/other")));
        EXPECT_EQ(fixture::Exists(Vol("lib/modules/dm-mod.ko")), c.module);
        EXPECT_TRUE(fixture::Exists(Vol("QorvUpgrade.tar")));
    }
}

// Every way the payload fails: code 26 from the step, the decompressed or
// moved payload and any package folder gone from the volume (also those an
// earlier run left), the payload still in the patch folder, and neither the
// packages nor the patch files staged.
TEST_F(Payload, FailedPayloadFailsTheStepAndLeavesNothingStaged)
{
    // A small second volume that the 3 MiB random payload of one case overfills.
    fixture::LayOutVolumes({{"/volume2", 1}});
    // arrange runs before any scripted xz is installed, so PutPayload still uses the working xz; a
    // null script keeps the working xz for the step too.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *xzScript; // null: the real xz
        int force;
        const char *volume;
        const char *logged;
    };
    std::vector<Case> cases = {
        {"a payload that is no xz archive", [] { fixture::WriteFile(InPatch("hda1.tgz"), "no xz data"); }, nullptr, 1,
         kVolume.c_str(), "UPDTExecute(/usr/bin/xz -cd /volume1/upd@te/hda1.tgz > /volume1/QorvUpgrade.tar) fail."},
        {"-x onto a volume that fills up",
         [this] {
             // 3 << 20 = 3145728 random bytes, which do not compress, so the decompressed tar
             // overfills /volume2.
             PutPayload({{"big", Random(3 << 20, 2)}});
         },
         nullptr, 1, "/volume2",
         "UPDTExecute(/usr/bin/xz -cd /volume1/upd@te/hda1.tgz > /volume2/QorvUpgrade.tar) fail."},
        {"group install without the storage tools in the archive",
         [this] {
             // The default payload holds no sbin/lvm or spacetool, so the group-install extraction
             // fails.
             PutPayload();
             fixture::WriteFile(UPDT_GROUP_INSTALL_MARK, "");
         },
         nullptr, 1, kVolume.c_str(), "sbin/lvm usr/qorv/bin/spacetool) fail."},
        {"a move to a volume that is not there", [this] { PutPayload(); }, nullptr, 0, "/volume9",
         "UPDTExecute(/bin/mv -f /volume1/upd@te/hda1.tgz /volume9/QorvUpgrade.tar.gz) fail."},
        {"xz killed by a signal", [this] { PutPayload(); }, "head -c 1000 /dev/zero; kill -9 $$", 1, kVolume.c_str(),
         "UPDTExecute(/usr/bin/xz -cd"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases change the volume, payload and tools, so the layout is rebuilt each time
        // before a packages folder is added to the patch.
        SetUp();
        fixture::LayOutPatch({.files = {{"packages/app.spk", "package"}}});
        Use(kPatch, c.volume);
        c.arrange();
        // Held in an optional so the scripted xz exists only for cases that name one and is undone
        // when the iteration ends.
        std::optional<StandInXz> xz;
        if (c.xzScript) {
            xz.emplace(c.xzScript);
        }
        size_t logMark = fixture::SyslogLines().size();
        // Read before the step so the payload can be checked unchanged afterwards.
        std::string payloadBefore = fixture::ReadFile(InPatch("hda1.tgz"));
        // Leftovers are planted only on an existing volume; writing under "/volume9" would create
        // the volume the move case needs to be missing.
        if (fixture::Exists(c.volume)) {
            fixture::WriteFile(Vol("QorvUpgrade.tar.gz"), "from an earlier run");
            fixture::WriteFile(Vol("QorvUpgradePackages/old.spk"), "from an earlier run");
        }
        PatchVersionInfo info = Sizes(1024, 0);

        // UPDTStagePayload runs the whole staging, so a payload failure must also keep it from
        // moving packages or copying patch files.
        EXPECT_EQ(UPDTStagePayload(&info, c.force), UPDT_ERR_PAYLOAD);

        EXPECT_TRUE(LoggedSince(logMark, c.logged)) << "expected the log line: " << c.logged;
        EXPECT_TRUE(LoggedSince(logMark, "Fail to move/extract hda1 and packages!!"));
        // The planted leftovers count too, so the step must remove what an earlier run left, not
        // only its own output.
        for (const char *name : {"QorvUpgrade.tar", "QorvUpgrade.tar.gz", "QorvUpgradePackages"}) {
            EXPECT_FALSE(fixture::Exists(Vol(name))) << name << " was left on the volume";
        }
        EXPECT_EQ(fixture::ReadFile(InPatch("hda1.tgz")), payloadBefore) << "the payload left the patch folder";
        EXPECT_TRUE(fixture::Exists(InPatch("packages/app.spk"))) << "packages were moved after a failed payload";
        EXPECT_FALSE(LoggedSince(logMark, "mount root partition")) << "patch files were copied after a failed payload";
        // Removed so the group-install mark of one case does not change the later cases.
        unlink(UPDT_GROUP_INSTALL_MARK);
    }
}

// The patch folder's "packages" must take the place of an existing QorvUpgradePackages folder
// rather than land inside it.
TEST_F(Payload, PackagesReplaceThoseOfAnEarlierRun)
{
    fixture::LayOutPatch({.files = {{"packages/app.spk", "new app"}, {"packages/sub/tool.spk", "new tool"}}});
    // A file of an earlier run that must be gone afterwards.
    fixture::WriteFile(Vol("QorvUpgradePackages/old.spk"), "from an earlier run");

    EXPECT_EQ(UPDTMovePackages(), 0);

    EXPECT_EQ(fixture::ReadFile(SZF_UPDATE_PROGRESS).substr(0, 5), "C:70:");
    EXPECT_EQ(fixture::ReadFile(Vol("QorvUpgradePackages/app.spk")), "new app");
    EXPECT_EQ(fixture::ReadFile(Vol("QorvUpgradePackages/sub/tool.spk")), "new tool");
    EXPECT_FALSE(fixture::Exists(Vol("QorvUpgradePackages/old.spk")));
    EXPECT_FALSE(fixture::Exists(Vol("QorvUpgradePackages/packages"))) << "the packages went inside the old folder";
    EXPECT_FALSE(fixture::Exists(InPatch("packages")));
}

TEST_F(Payload, FailedPackageMoveIsOnlyLogged)
{
    fixture::LayOutPatch({.files = {{"packages/app.spk", "new app"}}});
    // "/volume9" does not exist, so the package move fails; with no hda1.tgz in the patch folder
    // the payload part itself passes.
    Use(kPatch, "/volume9");
    PatchVersionInfo info = Sizes(1024, 0);

    EXPECT_EQ(UPDTStagePayload(&info, 0), 0) << "a failed package move must not fail the run";

    EXPECT_TRUE(fixture::SyslogHas("mv packages to /volume9/QorvUpgradePackages fail."));
    // Progress still reaches C:70 although the move failed, and the packages stay in the patch
    // folder.
    EXPECT_EQ(fixture::ReadFile(SZF_UPDATE_PROGRESS).substr(0, 5), "C:70:");
    EXPECT_TRUE(fixture::Exists(InPatch("packages/app.spk")));
}

} // namespace
