// The patch files kept for a later system migration: "zImage", "rd.bin",
// "updater" and "VERSION" of the patch folder copied into "/.qorv/patch" of
// the system disk's root partition (an ext2 image at "/dev/sda1", or at
// "/dev/md0" on a model with RAID), which is mounted at "/tmpRoot" only for
// the copy. The old set must survive any failed copy.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "patch_run_checks.h"
#include "payload.h"
#include "updater.h"
#include "updater_checks.h"

namespace
{

const char *const kCheckMount = "/mnt/rootcheck";

using Files = std::map<std::string, std::string>; // path below the root -> content

// Every regular file below a folder, by path relative to it.
void Collect(const std::string &root, const std::string &rel, Files &files)
{
    DIR *dir = opendir((root + rel).c_str());
    if (!dir) {
        return;
    }
    while (struct dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "lost+found") {
            continue;
        }
        std::string path = rel + "/" + name;
        if (entry->d_type == DT_DIR) {
            Collect(root, path, files);
        } else {
            files[path] = fixture::ReadFile(root + path);
        }
    }
    closedir(dir);
}

class PatchFiles : public testing::Test
{
  protected:
    // A unit whose patch folder holds the four patch files, and an empty
    // ext2 root partition at the model's root device.
    void LayOutUnit(bool raid, unsigned rootMiB = 8)
    {
        fixture::Appliance appliance;
        if (raid) {
            appliance.defaultsInfo["supportraid"] = "yes";
        }
        fixture::LayOut(appliance);
        fixture::LayOutVolumes({{"/volume1", 64}});
        patchFiles = {{"zImage", Random(600000, 1)},
                      {"rd.bin", Random(300000, 2)},
                      {"updater", Random(100000, 3)},
                      {"VERSION", "buildnumber=\"2636\"\n"}};
        fixture::LayOutPatch({.version = {{"buildnumber", "2636"}},
                              .files = {{"zImage", patchFiles["zImage"]},
                                        {"rd.bin", patchFiles["rd.bin"]},
                                        {"updater", patchFiles["updater"]}}});
        (void)snprintf(gszUpdaterPath, sizeof(gszUpdaterPath), "%s", kPatch.c_str());
        (void)snprintf(gszVolumePath, sizeof(gszVolumePath), "%s", "/volume1");
        rootDevice = raid ? "/dev/md0" : "/dev/sda1";
        fixture::MakeExtImage(rootDevice, "ext2", rootMiB);
        unlink(SZF_UPDATE_PROGRESS);
    }

    // Mounts the root partition aside to put files on it or read it back.
    void WriteRoot(const Files &files)
    {
        fixture::MakeDirs(kCheckMount);
        ASSERT_EQ(fixture::Run({"mount", rootDevice, kCheckMount}).exitCode, 0);
        for (const auto &[path, content] : files) {
            fixture::WriteFile(kCheckMount + path, content);
        }
        ASSERT_EQ(fixture::Run({"umount", kCheckMount}).exitCode, 0);
    }
    Files ReadRoot()
    {
        Files files;
        fixture::MakeDirs(kCheckMount);
        EXPECT_EQ(fixture::Run({"mount", rootDevice, kCheckMount}).exitCode, 0);
        Collect(kCheckMount, "", files);
        EXPECT_EQ(fixture::Run({"umount", kCheckMount}).exitCode, 0);
        return files;
    }
    // The root partition holding exactly the patch's four files in "/.qorv/patch".
    Files NewSet()
    {
        Files files;
        for (const auto &[name, content] : patchFiles) {
            files["/.qorv/patch/" + name] = content;
        }
        return files;
    }

    std::string rootDevice;
    std::map<std::string, std::string> patchFiles;
};

TEST_F(PatchFiles, NewSetTakesThePlaceOfWhatTheRootPartitionHeld)
{
    const Files oldSet = {{"/.qorv/patch/zImage", "old kernel"},
                          {"/.qorv/patch/rd.bin", "old ramdisk"},
                          {"/.qorv/patch/notes", "not part of the new set"}};
    struct {
        const char *name;
        bool raid;
        Files before;
    } cases[] = {
        {"empty root partition", false, {}},
        {"old set, RAID model", true, oldSet},
        {"old set", false, oldSet},
        {"run interrupted between the renames",
         false,
         {{"/.qorv/patch.old/zImage", "old kernel"}, {"/.qorv/patch.new/zImage", "half-copied"}}},
        {"run interrupted while copying",
         false,
         {{"/.qorv/patch/zImage", "old kernel"}, {"/.qorv/patch.new/zImage", "half-copied"}}},
        {"other files of the root partition", false, {{"/etc.defaults/VERSION", "buildnumber=\"2600\"\n"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LayOutUnit(c.raid);
        WriteRoot(c.before);

        EXPECT_EQ(UPDTCopyPatchFiles(), 0);

        Files expected = NewSet();
        for (const auto &[path, content] : c.before) {
            if (path.rfind("/.qorv/", 0) != 0) {
                expected[path] = content;
            }
        }
        EXPECT_EQ(ReadRoot(), expected);
        EXPECT_TRUE(
            fixture::SyslogHas("successfully backup image for System Migration in path (/tmpRoot/.qorv/patch)."));
        EXPECT_FALSE(runcheck::Mounted("/tmpRoot")) << "the root partition stayed mounted at /tmpRoot";
    }
}

// Each failure is only logged; the old set stays as it was, nothing of the
// new one is left, and "/tmpRoot" is unmounted.
TEST_F(PatchFiles, FailedCopyKeepsTheOldSet)
{
    const Files oldSet = {{"/.qorv/patch/zImage", "old kernel"}, {"/.qorv/patch/VERSION", "old version"}};
    struct {
        const char *name;
        unsigned rootMiB;
        std::function<void(PatchFiles &)> arrange;
        std::vector<std::string> logged;
    } cases[] = {
        {"a patch file missing from the patch folder",
         8,
         [](PatchFiles &) { unlink("/volume1/upd@te/updater"); },
         {"can't stat file /volume1/upd@te/updater",
          "fail to backup image files. file(/volume1/upd@te/updater), to path(/tmpRoot/.qorv/patch.new), "
          "WEXITSTATUS()=1",
          "fail to back up image to /tmpRoot/.qorv/patch"}},
        {"a root partition too small for the new set",
         1,
         [](PatchFiles &) { fixture::WriteFile("/volume1/upd@te/zImage", Random(2 << 20, 4)); },
         {"not enough space.", "fail to backup image files. file(/volume1/upd@te/zImage)",
          "fail to back up image to /tmpRoot/.qorv/patch"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LayOutUnit(false, c.rootMiB);
        WriteRoot(oldSet);
        c.arrange(*this);

        EXPECT_EQ(UPDTCopyPatchFiles(), -1);

        for (const std::string &line : c.logged) {
            EXPECT_TRUE(fixture::SyslogHas(line)) << "expected the log line: " << line;
        }
        EXPECT_EQ(ReadRoot(), oldSet);
        EXPECT_FALSE(runcheck::Mounted("/tmpRoot")) << "the root partition stayed mounted at /tmpRoot";
    }
}

TEST_F(PatchFiles, NoRootPartitionToMount)
{
    LayOutUnit(false);
    unlink("/dev/sda1");

    EXPECT_EQ(UPDTCopyPatchFiles(), -1);

    EXPECT_TRUE(fixture::SyslogHas("fail to mount root partition at /tmpRoot"));
    EXPECT_FALSE(runcheck::Mounted("/tmpRoot"));
}

// The whole step with a patch that has no payload: the packages still go to
// the volume and the patch files to the root partition.
TEST_F(PatchFiles, PatchWithoutPayloadStillStagesPackagesAndPatchFiles)
{
    LayOutUnit(false);
    fixture::WriteFile(kPatch + "/packages/app.spk", "package");
    PatchVersionInfo info = {};
    info.extractsize = 102400;

    EXPECT_EQ(UPDTStagePayload(&info, 0), 0);

    EXPECT_EQ(fixture::ReadFile(SZF_UPDATE_PROGRESS).substr(0, 5), "C:70:");
    EXPECT_EQ(fixture::ReadFile("/volume1/QorvUpgradePackages/app.spk"), "package");
    EXPECT_FALSE(fixture::Exists("/volume1/QorvUpgrade.tar"));
    EXPECT_FALSE(fixture::Exists("/volume1/QorvUpgrade.tar.gz"));
    EXPECT_EQ(ReadRoot(), NewSet());
}

} // namespace
