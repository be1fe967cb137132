// Patching the boot partition: which images the patch replaces, the room
// they need, the saved copies in "qorvb@ckup", the installation with the
// partition's new manifest, its verification, and the old images put back
// after every way an installation can fail. The partition is a real ext2
// file system in "/dev/qorvboot2", mounted at "/tmp/bootmnt".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "boot_patch.h"
#include "fixture.h"
#include "patch_plan.h"
#include "updater.h"
#include "updater_checks.h"

namespace
{

using Files = std::map<std::string, std::string>;

const std::string kBackup = "/volume1/qorvb@ckup";

std::string Bytes(size_t cb, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(cb, '\0');
    for (char &c : s) {
        c = static_cast<char>(gen() & 0xFF);
    }
    return s;
}

long long Avail()
{
    struct statfs sfs;
    EXPECT_EQ(statfs(SZD_BOOT_MOUNT, &sfs), 0);
    return static_cast<long long>(sfs.f_bsize) * static_cast<long long>(sfs.f_bavail);
}

long long DiskSpace(const std::string &path)
{
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return static_cast<long long>(st.st_blocks) * 512;
}

// Syslog lines from a mark on: the cases of a table share one sandbox.
size_t Mark()
{
    return fixture::SyslogLines().size();
}

// The rows of the boot table, by file name.
UPDTPatchInfo &Row(const char *file)
{
    for (int i = 0; i < gnPatchEntries; ++i) {
        if (strcmp(gPatchInfo[i].file, file) == 0) {
            return gPatchInfo[i];
        }
    }
    throw std::runtime_error(std::string("no row for ") + file);
}

// Names of what the partition holds besides the files themselves:
// temporary files left behind would show here.
std::string Names(const Files &files)
{
    std::string names;
    for (const auto &[name, data] : files) {
        names += name + " ";
    }
    return names;
}

// Stands for a file whose bytes a case does not know (one cut short).
const std::string kAnyContent = "<any content>";

void ExpectBootFiles(const Files &was, const Files &expected, const std::string &context)
{
    EXPECT_EQ(Names(was), Names(expected)) << context;
    for (const auto &[name, data] : expected) {
        auto it = was.find(name);
        if (it != was.end() && data != kAnyContent) {
            EXPECT_EQ(fixture::FirstDifference(it->second, data), "") << context << ": " << name;
        }
    }
}

class BootPatch : public testing::Test
{
  public:
    Files oldImages = {{"zImage", Bytes(20 * 1024, 1)}, {"rd.bin", Bytes(30 * 1024, 2)}, {"vendor", Bytes(1024, 3)}};
    Files newImages = {{"zImage", Bytes(24 * 1024, 11)}, {"rd.bin", Bytes(28 * 1024, 12)}};
    Files oldPartition;

    // A unit whose boot partition holds the old images and their manifest,
    // and a patch folder with the new images and theirs, as the current
    // directory.
    void LayOut(const std::string &fsType = "ext2", bool vendorOnPartition = true)
    {
        fixture::Appliance unit;
        unit.dynModule = "1";
        fixture::LayOut(unit);
        oldPartition = oldImages;
        if (!vendorOnPartition) {
            oldPartition.erase("vendor");
        }
        oldPartition["checksum.qorv"] = fixture::ChecksumManifest(oldPartition);
        fixture::LayOutBootPartition({fsType, 2048, oldPartition});
        WritePatch();
        snprintf(gszVolumePath, sizeof(gszVolumePath), "/volume1");
        snprintf(gszUpdaterPath, sizeof(gszUpdaterPath), "%s", kPatch.c_str());
        gfGroupUpdate = 0;
        for (int i = 0; i < 4; ++i) {
            gPatchInfo[i] = gBootPatchTable[i];
        }
        gnPatchEntries = 3;
    }
    void WritePatch(const std::string &manifest = "")
    {
        fixture::RemoveTree(kPatch);
        for (const auto &[name, data] : newImages) {
            fixture::WriteFile(kPatch + "/" + name, data);
        }
        fixture::WriteFile(kPatch + "/checksum.qorv",
                           manifest.empty() ? fixture::ChecksumManifest(newImages) : manifest);
        ASSERT_EQ(chdir(kPatch.c_str()), 0);
    }
    // The partition's manifest after installing `images`: their lines of
    // the patch's manifest in the order of the boot table.
    std::string InstalledManifest(const Files &images)
    {
        std::string text;
        for (const char *name : {"zImage", "rd.bin", "vendor"}) {
            if (images.count(name)) {
                text += fixture::ChecksumManifestLine(name, images.at(name));
            }
        }
        return text;
    }
    // A file "filler" on the mounted partition that leaves between lo and
    // hi bytes free, recorded as part of the old partition.
    void Fill(long long lo, long long hi)
    {
        std::string filler;
        for (int i = 0; i < 20; ++i) {
            long long room = Avail();
            if (room > hi) {
                filler.append(static_cast<size_t>(room - hi), 'f');
            } else if (room < lo) {
                size_t cut = std::min(filler.size(), static_cast<size_t>(lo - room));
                filler.erase(filler.size() - cut);
            } else {
                break;
            }
            fixture::WriteFile(SZD_BOOT_MOUNT "/filler", filler);
        }
        oldPartition["filler"] = filler;
    }
    void Unlock() { ASSERT_EQ(QORVBootPartitionUnlock(), 0); }
    Files Relock()
    {
        EXPECT_EQ(QORVBootPartitionLock(), 0);
        return fixture::BootPartitionFiles();
    }
};

} // namespace

// The four ways a patch meets a partition: with or without a new vendor
// image, on either file system the appliance formats.
TEST_F(BootPatch, InstallsTheNewImagesWithTheirManifestLines)
{
    struct Case {
        const char *fsType;
        bool patchVendor;
    } cases[] = {{"ext2", false}, {"ext2", true}, {"vfat", false}, {"vfat", true}};
    for (const Case &c : cases) {
        std::string context = std::string(c.fsType) + (c.patchVendor ? " with a new vendor" : " without vendor");
        if (fixture::Run({"/bin/grep", "-qw", c.fsType, "/proc/filesystems"}).exitCode != 0) {
            std::cout << "this kernel cannot mount " << c.fsType << "; " << context << " is not run\n";
            continue;
        }
        newImages = {{"zImage", Bytes(24 * 1024, 11)}, {"rd.bin", Bytes(28 * 1024, 12)}};
        if (c.patchVendor) {
            newImages["vendor"] = Bytes(2048, 13);
        }
        fixture::RemoveTree(kBackup);
        LayOut(c.fsType);
        Unlock();
        ASSERT_EQ(QORVBootInitPatch(), 0) << context;
        EXPECT_EQ(Row("vendor").fneedupdate, c.patchVendor ? 1 : 0) << context;
        EXPECT_EQ(Row("zImage").datalen, DiskSpace(kPatch + "/zImage")) << context;
        EXPECT_EQ(QORVBootCheckSpace(), 0) << context;
        EXPECT_EQ(QORVBootBackupImages(), 0) << context;
        EXPECT_EQ(QORVBootInstallPatch(0), 0) << context;
        EXPECT_EQ(QORVBootVerifyPatch(), 0) << context << ": the partition does not match its new manifest";
        Files partition = Relock();

        Files expected = newImages;
        if (!c.patchVendor) {
            expected["vendor"] = oldImages["vendor"]; // left alone
        }
        expected["checksum.qorv"] = InstalledManifest(newImages);
        ExpectBootFiles(partition, expected, context);

        Files saved = {{"zImage", oldImages["zImage"]}, {"rd.bin", oldImages["rd.bin"]}};
        if (c.patchVendor) {
            saved["vendor"] = oldImages["vendor"];
        }
        for (const auto &[name, data] : saved) {
            EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(kBackup + "/" + name), data), "")
                << context << ": saved " << name;
        }
        EXPECT_EQ(fixture::Exists(kBackup + "/vendor"), c.patchVendor) << context;
    }
}

// A new image takes the old one's place by rename: whoever reads the old
// image (the boot loader, a power loss half-way) sees it whole.
TEST_F(BootPatch, ImagesAreReplacedNotWrittenOver)
{
    LayOut();
    Unlock();
    int fd = open(SZD_BOOT_MOUNT "/zImage", O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(QORVBootInitPatch(), 0);
    ASSERT_EQ(QORVBootInstallPatch(0), 0);
    std::string seen(oldImages["zImage"].size() + 1, '\0');
    ssize_t cb = pread(fd, seen.data(), seen.size(), 0);
    close(fd);
    seen.resize(cb > 0 ? static_cast<size_t>(cb) : 0);
    EXPECT_EQ(fixture::FirstDifference(seen, oldImages["zImage"]), "") << "the old zImage was written over in place";
    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(SZD_BOOT_MOUNT "/zImage"), newImages["zImage"]), "");
    QORVBootPartitionLock();
}

TEST_F(BootPatch, APatchWithoutAMandatoryImageIsRefused)
{
    for (const char *missing : {"zImage", "rd.bin"}) {
        LayOut();
        unlink(missing);
        Unlock();
        EXPECT_EQ(QORVBootInitPatch(), -1) << missing;
        EXPECT_TRUE(fixture::SyslogHas(std::string("Lake of ") + missing + " for upgrade")) << missing;
        ExpectBootFiles(Relock(), oldPartition, std::string("without ") + missing);
    }
}

TEST_F(BootPatch, AnInstalledVendorThatCannotBeExaminedIsRefused)
{
    LayOut();
    Unlock();
    unlink(SZD_BOOT_MOUNT "/vendor");
    ASSERT_EQ(symlink("vendor", SZD_BOOT_MOUNT "/vendor"), 0); // a loop: ELOOP
    EXPECT_EQ(QORVBootInitPatch(), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to stat file /tmp/bootmnt/vendor"));
    QORVBootPartitionLock();
}

TEST_F(BootPatch, ManifestLinesArePickedByExactFileName)
{
    LayOut();
    std::string decoys = fixture::ChecksumManifestLine("zImage.sig", "signature") +
                         fixture::ChecksumManifestLine("ZIMAGE", "upper") +
                         fixture::ChecksumManifestLine("old-rd.bin", "older") + "123 4 notes 4 5 zImage\n";
    std::string manifest = decoys + fixture::ChecksumManifest(newImages);
    WritePatch(manifest);
    Unlock();
    ASSERT_EQ(QORVBootInitPatch(), 0);
    ASSERT_EQ(QORVBootBackupImages(), 0);
    ASSERT_EQ(QORVBootInstallPatch(0), 0);
    EXPECT_EQ(QORVBootVerifyPatch(), 0);
    Files partition = Relock();
    EXPECT_EQ(partition["checksum.qorv"], InstalledManifest(newImages))
        << "only the lines naming zImage and rd.bin belong in the partition's manifest";
}

TEST_F(BootPatch, WithoutTheManifestFlagThePartitionKeepsItsManifest)
{
    LayOut();
    Unlock();
    ASSERT_EQ(QORVBootInitPatch(), 0);
    ASSERT_EQ(QORVBootInstallPatch(1), 0);
    Files expected = newImages;
    expected["vendor"] = oldImages["vendor"];
    expected["checksum.qorv"] = oldPartition["checksum.qorv"];
    ExpectBootFiles(Relock(), expected, "no-manifest install");
}

// Every way the installation fails: what it leaves on the partition, and
// the old images byte for byte once they are put back.
TEST_F(BootPatch, AFailedInstallationIsUndoneByTheRestore)
{
    struct Case {
        const char *name;
        std::function<void(BootPatch &)> arrange;
        const char *logged;
        std::function<Files(BootPatch &)> leftBehind; // the partition after the failure
    } cases[] = {
        {"the patch has no manifest", [](BootPatch &) { unlink("checksum.qorv"); },
         "Fail to get checksum. [zImage in checksum.qorv]", [](BootPatch &t) { return t.oldPartition; }},
        {"the manifest has no line for rd.bin",
         [](BootPatch &t) {
             t.WritePatch(fixture::ChecksumManifestLine("zImage", t.newImages["zImage"]) +
                          fixture::ChecksumManifestLine("rd.bin.old", "x"));
         },
         "Fail to get checksum. [rd.bin in checksum.qorv]",
         [](BootPatch &t) {
             Files f = t.oldPartition;
             f["zImage"] = t.newImages["zImage"];
             return f;
         }},
        {"the partition fills up at rd.bin, even in place",
         [](BootPatch &t) {
             // Room for the new zImage beside the old (26 to 27 KiB); a
             // 64 KiB rd.bin fits neither beside the old one nor in its place.
             t.newImages["rd.bin"] = Bytes(64 * 1024, 12);
             t.WritePatch();
             t.Fill(26 * 1024, 27 * 1024);
         },
         "fail to install patch.",
         [](BootPatch &t) {
             Files f = t.oldPartition;
             f["zImage"] = t.newImages["zImage"];
             f["rd.bin"] = kAnyContent; // written in place up to the end of the room
             return f;
         }},
        {"the manifest's work file cannot be made",
         [](BootPatch &) { fixture::MakeDirs(SZF_BOOT_MANIFEST_WORK "/in-the-way"); },
         "Cmd [/bin/cp -f /tmp/checksum.qorv.tmp /tmp/bootmnt/checksum.qorv] fail, ret = -1",
         [](BootPatch &t) {
             Files f = t.oldPartition;
             f["zImage"] = t.newImages["zImage"];
             f["rd.bin"] = t.newImages["rd.bin"];
             return f;
         }},
    };
    for (Case &c : cases) {
        fixture::RemoveTree(SZF_BOOT_MANIFEST_WORK);
        LayOut();
        Unlock();
        c.arrange(*this);
        ASSERT_EQ(QORVBootInitPatch(), 0) << c.name;
        ASSERT_EQ(QORVBootBackupImages(), 0) << c.name;
        size_t mark = Mark();
        EXPECT_EQ(QORVBootInstallPatch(0), -1) << c.name;
        EXPECT_TRUE(LoggedSince(mark, c.logged)) << c.name << ": expected the line " << c.logged;
        ExpectBootFiles(Relock(), c.leftBehind(*this), std::string(c.name) + ", after the failure");

        Unlock();
        EXPECT_EQ(QORVBootRestoreImages(), 0) << c.name;
        ExpectBootFiles(Relock(), oldPartition, std::string(c.name) + ", after the restore");
    }
}

TEST_F(BootPatch, RestoreRemovesAnOptionalImageThePartitionDidNotHave)
{
    newImages["vendor"] = Bytes(2048, 13);
    LayOut("ext2", false);
    fixture::WriteFile(kBackup + "/vendor", "saved by an earlier run");
    Unlock();
    ASSERT_EQ(QORVBootInitPatch(), 0);
    ASSERT_EQ(QORVBootBackupImages(), 0);
    EXPECT_FALSE(fixture::Exists(kBackup + "/vendor")) << "an earlier run's vendor would come back on restore";
    ASSERT_EQ(QORVBootInstallPatch(0), 0);
    EXPECT_EQ(fixture::ReadFile(SZD_BOOT_MOUNT "/vendor"), newImages["vendor"]);
    EXPECT_EQ(QORVBootRestoreImages(), 0);
    ExpectBootFiles(Relock(), oldPartition, "restored");
}

TEST_F(BootPatch, RestorePutsBackWhatItCanWhenACopyIsMissing)
{
    LayOut();
    Unlock();
    ASSERT_EQ(QORVBootInitPatch(), 0);
    ASSERT_EQ(QORVBootBackupImages(), 0);
    ASSERT_EQ(QORVBootInstallPatch(0), 0);
    unlink((kBackup + "/rd.bin").c_str());
    EXPECT_EQ(QORVBootRestoreImages(), -1);
    EXPECT_TRUE(fixture::SyslogHas("fail to restore images."));
    Files partition = Relock();
    EXPECT_EQ(fixture::FirstDifference(partition["zImage"], oldImages["zImage"]), "")
        << "zImage should be back although rd.bin could not be";
}

TEST_F(BootPatch, BackupFailures)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *logged;
    } cases[] = {
        {"the backup folder is a file", [] { fixture::WriteFile(kBackup, "in the way"); },
         "fail to create /volume1/qorvb@ckup."},
        {"a mandatory image is missing on the partition", [] { unlink(SZD_BOOT_MOUNT "/rd.bin"); },
         "fail to backup images. cp -f /tmp/bootmnt/rd.bin /volume1/qorvb@ckup"},
        {"the vendor image there cannot be saved", [] { fixture::MakeDirs(kBackup + "/vendor/x"); },
         "fail to backup images. cp -f /tmp/bootmnt/vendor /volume1/qorvb@ckup"},
    };
    for (Case &c : cases) {
        newImages["vendor"] = Bytes(2048, 13);
        fixture::RemoveTree(kBackup);
        LayOut();
        Unlock();
        ASSERT_EQ(QORVBootInitPatch(), 0) << c.name;
        c.arrange();
        size_t mark = Mark();
        EXPECT_EQ(QORVBootBackupImages(), -1) << c.name;
        EXPECT_TRUE(LoggedSince(mark, c.logged)) << c.name << ": expected the line " << c.logged;
        QORVBootPartitionLock();
    }
}

// The room is the free room plus what each replaced image takes now, less
// what its new image needs; exactly 0 is enough, since what does not fit
// beside the old image is written in its place.
TEST_F(BootPatch, SpaceCheckCountsTheRoomTheOldImagesGiveBack)
{
    struct Case {
        const char *name;
        long long over; // bytes the new images need over the room
        int result;
    } cases[] = {
        {"exactly the room there is", 0, 0},
        {"one byte more than the room", 1, -1},
        {"a block less than the room", -1024, 0},
    };
    for (const Case &c : cases) {
        LayOut();
        Unlock();
        ASSERT_EQ(QORVBootInitPatch(), 0) << c.name;
        long long room = Avail();
        long long oldZImage = DiskSpace(SZD_BOOT_MOUNT "/zImage");
        long long oldRd = DiskSpace(SZD_BOOT_MOUNT "/rd.bin");
        // zImage takes all the room there is and the old zImage's; rd.bin
        // takes the old rd.bin's.
        Row("zImage").datalen = static_cast<uint32_t>(room + oldZImage + c.over);
        Row("rd.bin").datalen = static_cast<uint32_t>(oldRd);
        size_t mark = Mark();
        EXPECT_EQ(QORVBootCheckSpace(), c.result) << c.name;
        if (c.result != 0) {
            std::string line = "not enough space. " + std::to_string(-c.over);
            EXPECT_TRUE(LoggedSince(mark, line)) << c.name << ": expected the line " << line;
        } else {
            EXPECT_FALSE(LoggedSince(mark, "not enough space.")) << c.name;
        }
        QORVBootPartitionLock();
    }
}

// Temporary images a run cut off between writing and renaming them left on
// the partition (and in "qorvb@ckup") go before the room is counted: the
// exact form ".<name>.<pid>.<n>" of the files the run writes, regular files
// only.
TEST_F(BootPatch, TemporariesOfARunCutOffGoBeforeTheRoomIsCounted)
{
    LayOut();
    Unlock();
    ASSERT_EQ(QORVBootInitPatch(), 0);
    const std::vector<std::string> stale = {".zImage.4242.0", ".rd.bin.17.12", ".vendor.9.1", ".checksum.qorv.300.0"};
    const std::vector<std::string> kept = {".zImage.4242", ".zImage.x.0",   ".zImage.1.0x",
                                           "zImage.1.0",   ".other.1.0",    ".zImage..0",
                                           ".rd.bin.1.",   ".zImage.5.0.1", ".rd.bin.17.12.tmp"};
    long long room = Avail();
    for (const std::string &name : stale) {
        fixture::WriteFile(std::string(SZD_BOOT_MOUNT) + "/" + name, Bytes(64 * 1024, 7));
        fixture::WriteFile(kBackup + "/" + name, "saved half-way");
    }
    for (const std::string &name : kept) {
        fixture::WriteFile(std::string(SZD_BOOT_MOUNT) + "/" + name, "not ours");
    }
    // A link of the form is not followed, nor removed; nor is a folder.
    ASSERT_EQ(symlink("zImage", SZD_BOOT_MOUNT "/.zImage.1.1"), 0);
    fixture::MakeDirs(SZD_BOOT_MOUNT "/.rd.bin.2.2");
    // zImage takes all the room the stale files left.
    Row("zImage").datalen = static_cast<uint32_t>(room - 64 * 1024 + DiskSpace(SZD_BOOT_MOUNT "/zImage"));

    size_t mark = Mark();
    EXPECT_EQ(QORVBootCheckSpace(), 0);
    EXPECT_TRUE(LoggedSince(mark, "removed /tmp/bootmnt/.zImage.4242.0, left by a run cut off"));
    ASSERT_EQ(QORVBootBackupImages(), 0);
    for (const std::string &name : stale) {
        EXPECT_FALSE(fixture::Exists(std::string(SZD_BOOT_MOUNT) + "/" + name)) << name;
        EXPECT_FALSE(fixture::Exists(kBackup + "/" + name)) << name;
    }
    for (const std::string &name : kept) {
        EXPECT_EQ(fixture::ReadFile(std::string(SZD_BOOT_MOUNT) + "/" + name), "not ours") << name;
    }
    EXPECT_EQ(fixture::ReadFile(SZD_BOOT_MOUNT "/.zImage.1.1"), oldImages["zImage"]);
    EXPECT_TRUE(fixture::Exists(SZD_BOOT_MOUNT "/.rd.bin.2.2"));
    QORVBootPartitionLock();
}

// A partition with room for an image only once its old one is gone gets
// it in place, while the copy saved in "qorvb@ckup" can put the old one
// back; without such a copy the old image is left as it is.
TEST_F(BootPatch, WithoutRoomBesideTheOldImageItIsWrittenInPlaceOnlyWhenSaved)
{
    for (bool saved : {true, false}) {
        std::string context = saved ? "saved first" : "nothing saved";
        fixture::RemoveTree(kBackup);
        LayOut();
        Unlock();
        // Room for the new zImage beside the old, not for rd.bin after it.
        Fill(26 * 1024, 27 * 1024);
        ASSERT_EQ(QORVBootInitPatch(), 0) << context;
        ASSERT_EQ(QORVBootCheckSpace(), 0) << context;
        if (saved) {
            ASSERT_EQ(QORVBootBackupImages(), 0) << context;
        }
        size_t mark = Mark();
        Files expected = oldPartition;
        expected["zImage"] = newImages["zImage"];
        if (saved) {
            EXPECT_EQ(QORVBootInstallPatch(0), 0) << context;
            EXPECT_TRUE(LoggedSince(mark, "no room beside /tmp/bootmnt/rd.bin: written in place, "
                                          "/volume1/qorvb@ckup/rd.bin can put it back"))
                << context;
            expected["rd.bin"] = newImages["rd.bin"];
            expected["checksum.qorv"] = InstalledManifest(newImages);
        } else {
            EXPECT_EQ(QORVBootInstallPatch(0), -1) << context;
            EXPECT_TRUE(LoggedSince(mark, "fail to install patch.")) << context;
            EXPECT_FALSE(LoggedSince(mark, "written in place")) << context;
        }
        ExpectBootFiles(Relock(), expected, context);
    }
}

TEST_F(BootPatch, VerificationComparesThePartitionWithItsManifest)
{
    struct Case {
        const char *name;
        bool corrupt;
        int groupUpdate;
        int result;
    } cases[] = {
        {"installed as the manifest says", false, 0, 0},
        {"a byte of rd.bin changed", true, 0, -1},
        {"a group update does not verify", true, 1, 0},
    };
    for (const Case &c : cases) {
        LayOut();
        Unlock();
        ASSERT_EQ(QORVBootInitPatch(), 0) << c.name;
        ASSERT_EQ(QORVBootInstallPatch(0), 0) << c.name;
        if (c.corrupt) {
            std::string rd = fixture::ReadFile(SZD_BOOT_MOUNT "/rd.bin");
            rd[100] = static_cast<char>(rd[100] ^ 1);
            fixture::WriteFile(SZD_BOOT_MOUNT "/rd.bin", rd);
        }
        gfGroupUpdate = c.groupUpdate;
        size_t mark = Mark();
        EXPECT_EQ(QORVBootVerifyPatch(), c.result) << c.name;
        EXPECT_EQ(LoggedSince(mark, "fail to copy checksum file."), c.result != 0) << c.name;
        QORVBootPartitionLock();
    }
}
