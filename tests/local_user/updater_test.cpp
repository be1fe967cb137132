// The updater's names in "/tmp" and in shares against what a local user
// plants there, and the secret files its migrations write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "boot_patch.h"
#include "checksum.h"
#include "fixture.h"
#include "fixture_plant.h"
#include "fixture_tree.h"
#include "migrations/migrations.h"
#include "patch_plan.h"
#include "payload.h"
#include "qlib_crypt.h"
#include "updater.h"

namespace
{

using fixture::Plant;
using Files = std::map<std::string, std::string>;

const std::string kPatch = "/volume1/upd@te";

// "" when the plant stands at the name as the user left it: nothing was
// renamed over it, nothing made in its place.
std::string PlantStands(Plant plant, const std::string &name)
{
    struct stat st;
    if (lstat(name.c_str(), &st) != 0) {
        return name + " is gone";
    }
    bool fStands = false;
    switch (plant) {
    case Plant::kLinkToRootFile:
    case Plant::kDanglingLink:
        fStands = S_ISLNK(st.st_mode);
        break;
    case Plant::kHardLink:
        fStands = S_ISREG(st.st_mode) && st.st_nlink == 2;
        break;
    case Plant::kUserFile:
        fStands =
            S_ISREG(st.st_mode) && st.st_uid == fixture::kLocalUser && fixture::ReadFile(name) == fixture::kUserBytes;
        break;
    case Plant::kUserFolder:
        fStands = S_ISDIR(st.st_mode) && st.st_uid == fixture::kLocalUser;
        break;
    }
    return fStands ? "" : name + " was replaced or changed";
}

std::string Succeeded(bool succeeded, const std::string &what)
{
    return succeeded ? "" : "the planted name kept " + what;
}

// A unit whose boot partition holds old images and their manifest, and a
// patch of new ones in the patch folder as the current directory, with the
// boot table loaded.
Files LayOutBootUnit()
{
    fixture::Appliance unit;
    unit.dynModule = "1";
    fixture::LayOut(unit);
    Files old = {{"zImage", "old kernel"}, {"rd.bin", "old ramdisk"}};
    old["checksum.qorv"] = fixture::ChecksumManifest(old);
    fixture::LayOutBootPartition({"ext2", 2048, old});
    Files images = {{"zImage", "new kernel"}, {"rd.bin", "new ramdisk"}};
    fixture::RemoveTree(kPatch);
    for (const auto &[name, data] : images) {
        fixture::WriteFile(kPatch + "/" + name, data);
    }
    fixture::WriteFile(kPatch + "/checksum.qorv", fixture::ChecksumManifest(images));
    EXPECT_EQ(chdir(kPatch.c_str()), 0);
    snprintf(gszVolumePath, sizeof(gszVolumePath), "/volume1");
    snprintf(gszUpdaterPath, sizeof(gszUpdaterPath), "%s", kPatch.c_str());
    gfGroupUpdate = 0;
    for (int i = 0; i < 4; ++i) {
        gPatchInfo[i] = gBootPatchTable[i];
    }
    gnPatchEntries = 3;
    return images;
}

// The scrambled bytes of a password as old releases stored them, raw, for
// a password whose bytes a line keeps as they are.
std::string RawScrambled(const std::string &prefix)
{
    for (char d = '0'; d <= '9'; ++d) {
        std::string plain = prefix + d;
        char out[512] = {};
        EXPECT_EQ(QORVStrCrypt(plain.c_str(), out, sizeof(out)), 0);
        std::string raw(out, plain.size());
        if (raw.find_first_of(std::string("\n\r\"| \t=[]#;\0", 12)) == std::string::npos) {
            return raw;
        }
    }
    ADD_FAILURE() << "no password with the prefix " << prefix << " scrambles into bytes a line keeps";
    return prefix;
}

// Base64 of the scrambled bytes and their NUL, as an older encoder stored
// a password: the migrations store it again in the current form.
std::string StoredWithNul(const std::string &plain)
{
    char out[512] = {};
    EXPECT_EQ(QORVStrCrypt(plain.c_str(), out, sizeof(out)), 0);
    const char *sz = SzBase64EncodeOneLineBin(out, static_cast<int>(plain.size()) + 1);
    return sz ? sz : "";
}

} // namespace

TEST(PlantedUpdaterNames, TheProgressFileIsWrittenOnlyAsAFileOfRoots)
{
    fixture::PlantCase c;
    c.writer = "UPDTSetProgress";
    c.name = SZF_UPDATE_PROGRESS;
    c.call = [] { return UPDTSetProgress('P', 10) == 0; };
    c.check = [](Plant, bool succeeded) -> std::string {
        if (!succeeded) {
            return "the progress was not written";
        }
        std::string text = fixture::ReadFile(SZF_UPDATE_PROGRESS);
        return text.rfind("P:10:", 0) == 0 ? "" : "the progress file holds \"" + text + "\"";
    };
    fixture::RunPlantCase(c);
}

// The one whole patch run of the table: from its first progress line to
// its last, a link planted before the run never reaches root's file.
TEST(PlantedUpdaterNames, AWholeRunWritesItsProgressBesideALinkPlantedAtItsName)
{
    fixture::RunUnit unit = fixture::RunUnitFor(fixture::RunLayout::Standard);
    fixture::LayOutRunUnit(unit);
    fixture::RemoveTree(SZF_UPDATE_PROGRESS);
    fixture::RootFile target = fixture::MakeRootFile("/etc/qorv.root-only");
    fixture::PlantAt(Plant::kLinkToRootFile, SZF_UPDATE_PROGRESS, target);

    fixture::RunResult r = fixture::Run({unit.Updater()});

    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fixture::RootFileChange(target), "");
    struct stat st;
    ASSERT_EQ(lstat(SZF_UPDATE_PROGRESS, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1)
        << "the progress file should be a file of root's with one link";
    std::string text = fixture::ReadFile(SZF_UPDATE_PROGRESS);
    EXPECT_EQ(text.rfind("R:0:", 0), 0u) << "the progress file holds \"" << text << "\"";
}

// The failed-login list is read only as root's own file: whatever else is
// at its name is neither read nor replaced by a converted copy of it.
TEST(PlantedUpdaterNames, TheFailedLoginListIsConvertedOnlyWhenItIsRoots)
{
    const std::string list = "/tmp/login_fail.list";
    fixture::PlantCase read;
    read.writer = "UPDTAutoBlockFileRead";
    read.name = list;
    read.leavesRootFile = false;
    read.call = [list] {
        char *pBuf = nullptr;
        int cb = UPDTAutoBlockFileRead(list.c_str(), &pBuf);
        UPDTFree(pBuf);
        return cb > 0;
    };
    read.check = [](Plant, bool succeeded) -> std::string {
        return succeeded ? "the list was read through what the user planted" : "";
    };
    fixture::RunPlantCase(read);

    fixture::PlantCase convert;
    convert.writer = "UpdateIPsdenyforIPv6";
    convert.name = list;
    convert.leavesRootFile = false;
    convert.call = [] { return UpdateIPsdenyforIPv6() == 0; };
    convert.check = [list](Plant plant, bool) { return PlantStands(plant, list); };
    fixture::RunPlantCase(convert);

    // The converted list is written beside it under a fixed name: whatever
    // was planted there goes, and the list is converted all the same.
    const std::string oldRecord("\x01\x02\x03\x04\x0a\x01\x02\x03", 8);
    fixture::PlantCase temp;
    temp.writer = "UpdateIPsdenyforIPv6";
    temp.name = list + ".updater";
    temp.setUp = [&] {
        fixture::RemoveTree(list);
        fixture::WriteFile(list, oldRecord, 0644);
    };
    temp.call = [] { return UpdateIPsdenyforIPv6() == 0; };
    temp.check = [&](Plant, bool) -> std::string {
        std::string converted = fixture::ReadFile(list);
        if (converted.size() != 44 || converted.compare(0, 4, oldRecord, 0, 4) != 0 ||
            strcmp(converted.c_str() + 4, "10.1.2.3") != 0) {
            return "the list was not converted";
        }
        return fixture::Exists(list + ".updater") ? "the temporary name stayed" : "";
    };
    fixture::RunPlantCase(temp);
}

// Thumbnail files of the photo share are opened to all, but a hard link a
// user made there to another file of the volume is not.
TEST(PlantedUpdaterNames, PhotoAttributeFoldersOpenOnlyFilesWithOneLink)
{
    const std::string eaDir = "/volume1/photo/@eaDir/a.jpg";
    fixture::PlantCase c;
    c.writer = "UpdatePhotoEadirPrivilege";
    c.name = eaDir + "/SYNOPHOTO_THUMB_M.jpg";
    c.rootFile = "/volume1/.qorv.root-only";
    c.leavesRootFile = false;
    c.setUp = [eaDir] {
        fixture::RemoveTree("/volume1/photo");
        fixture::MakeDirs(eaDir, 0755);
        fixture::WriteFile(eaDir + "/SYNOPHOTO_THUMB_S.jpg", "thumbnail", 0600);
        for (const std::string &dir : {std::string("/volume1/photo/@eaDir"), eaDir}) {
            ASSERT_EQ(chown(dir.c_str(), fixture::kLocalUser, fixture::kLocalGroup), 0);
        }
        fixture::MakeDirs("/var/services");
        unlink("/var/services/photo");
        ASSERT_EQ(symlink("/volume1/photo", "/var/services/photo"), 0);
    };
    c.call = [] { return UpdatePhotoEadirPrivilege() == 0; };
    c.check = [eaDir](Plant plant, bool succeeded) -> std::string {
        struct stat st;
        if (!succeeded || stat((eaDir + "/SYNOPHOTO_THUMB_S.jpg").c_str(), &st) != 0 || (st.st_mode & 07777) != 0666) {
            return "the thumbnail was not opened to all";
        }
        if (plant == Plant::kHardLink && !fixture::SyslogHas("skip [/var/services/photo/@eaDir/a.jpg/")) {
            return "the hard link was skipped without a log line";
        }
        return "";
    };
    fixture::RunPlantCase(c);
}

// The work file of the checksum verification: written beside whatever was
// planted at its name, and read only as root's own file.
TEST(PlantedUpdaterNames, TheChecksumWorkFileIsRootsOwn)
{
    fixture::PlantCase verify;
    verify.writer = "QORVChecksumVerify";
    verify.name = CHECKSUM_WORK_FILE;
    verify.setUp = [] {
        fixture::RemoveTree("/run/boot");
        fixture::WriteFile("/run/boot/zImage", "new kernel");
        fixture::WriteFile("/run/boot/checksum.qorv", fixture::ChecksumManifest({{"zImage", "new kernel"}}));
    };
    verify.call = [] { return QORVChecksumVerify("/run/boot") == CHECKSUM_MATCH; };
    verify.check = [](Plant, bool succeeded) { return Succeeded(succeeded, "the folder from verifying"); };
    fixture::RunPlantCase(verify);

    // The root file begins "root's own": a check that reads it through the
    // planted name finds the CRC "root's" and the size "own".
    fixture::PlantCase check;
    check.writer = "QORVChecksumCrcCheck";
    check.name = CHECKSUM_WORK_FILE;
    check.leavesRootFile = false;
    check.call = [] { return QORVChecksumCrcCheck("root's", "own") == CHECKSUM_MATCH; };
    check.check = [](Plant, bool succeeded) -> std::string {
        return succeeded ? "the check read root's file through the planted name" : "";
    };
    fixture::RunPlantCase(check);
}

// The padded copy of the boot loader that is compared with the flash.
TEST(PlantedUpdaterNames, TheBootLoaderCopyIsMadeWhateverWasPlanted)
{
    const char *const szPatch = "/run/patch";
    std::vector<FISDirectoryEntry> fis;
    fixture::PlantCase c;
    c.writer = "UPDTInitPatchInfo";
    c.name = UPDT_IMAGE_BUFFER;
    c.setUp = [&] {
        fixture::Flash flash;
        flash.junior = true;
        flash.partitions = fixture::DefaultFlashPartitions(true, flash.eraseSize);
        fixture::LayOutFlash(flash);
        gnPatchEntries = 6;
        memcpy(gPatchInfo, gJuniorPatchTable, sizeof(UPDTPatchInfo) * 7);
        memcpy(gPartitionDevices, gJuniorPartitionDevices, sizeof(PartitionDeviceEntry) * 7);
        fixture::RemoveTree(szPatch);
        fixture::WriteFile(std::string(szPatch) + "/RedBoot.msys",
                           fixture::FlashPattern("RedBoot", flash.partitions[0].dataLength));
        snprintf(gszUpdaterPath, sizeof(gszUpdaterPath), "%s", szPatch);
        size_t cb = 0;
        int n = QORVMTDGetPartitionInfo("/dev/mtd5", nullptr, 0, &cb);
        ASSERT_GT(n, 0);
        fis.resize(static_cast<size_t>(n));
        ASSERT_EQ(QORVMTDGetPartitionInfo("/dev/mtd5", fis.data(), cb, &cb), n);
    };
    // The boot loader on the flash is the patch's: it is skipped only when
    // the comparison could be made.
    c.call = [&] {
        return UPDTInitPatchInfo(fis.data(), static_cast<int>(fis.size())) == 0 && !gPatchInfo[0].fneedupdate;
    };
    c.check = [](Plant, bool succeeded) { return Succeeded(succeeded, "the boot loader from being compared"); };
    fixture::RunPlantCase(c);
}

// The boot partition's mount point and the manifest lines collected for it.
TEST(PlantedUpdaterNames, TheBootPartitionMountPointIsRootsFolder)
{
    bool fMountedThere = false;
    fixture::PlantCase c;
    c.writer = "QORVBootPartitionUnlock";
    c.name = SZD_BOOT_MOUNT;
    c.leavesRootFile = false;
    c.setUp = [] { LayOutBootUnit(); };
    c.call = [&] {
        fMountedThere = false;
        if (QORVBootPartitionUnlock() != 0) {
            return false;
        }
        struct stat st;
        fMountedThere = lstat(SZD_BOOT_MOUNT "/zImage", &st) == 0;
        return QORVBootPartitionLock() == 0;
    };
    c.check = [&](Plant, bool succeeded) -> std::string {
        if (!succeeded || !fMountedThere) {
            return "the planted name kept the boot partition from being mounted at " SZD_BOOT_MOUNT;
        }
        return fixture::RootFolderChange(SZD_BOOT_MOUNT, 0700);
    };
    fixture::RunPlantCase(c);
}

TEST(PlantedUpdaterNames, TheBootManifestLinesGoThroughAWorkFileOfRoots)
{
    Files images;
    fixture::PlantCase c;
    c.writer = "QORVBootInstallPatch";
    c.name = SZF_BOOT_MANIFEST_WORK;
    c.setUp = [&] {
        images = LayOutBootUnit();
        ASSERT_EQ(QORVBootPartitionUnlock(), 0);
        ASSERT_EQ(QORVBootInitPatch(), 0);
    };
    c.call = [] { return QORVBootInstallPatch(0) == 0; };
    c.check = [&](Plant, bool succeeded) -> std::string {
        EXPECT_EQ(QORVBootPartitionLock(), 0);
        std::string manifest = fixture::BootPartitionFiles()["checksum.qorv"];
        std::string expected = fixture::ChecksumManifestLine("zImage", images["zImage"]) +
                               fixture::ChecksumManifestLine("rd.bin", images["rd.bin"]);
        if (!succeeded || manifest != expected) {
            return "the planted name kept the new manifest from the partition";
        }
        return "";
    };
    fixture::RunPlantCase(c);
}

// Only the group installer's own marker makes a run take the storage
// tools out of the payload; this payload has none, so taking them fails.
TEST(PlantedUpdaterNames, OnlyRootsGroupInstallMarkerCounts)
{
    fixture::PlantCase c;
    c.writer = "UPDTPlacePayload";
    c.name = UPDT_GROUP_INSTALL_MARK;
    c.leavesRootFile = false;
    c.setUp = [] {
        fixture::RemoveTree("/volume1");
        fixture::RemoveTree("/run/payload");
        fixture::WriteFile("/run/payload/etc.defaults/VERSION", "buildnumber=\"2636\"\n");
        ASSERT_EQ(fixture::Run({"tar", "-cf", "/run/payload.tar", "-C", "/run/payload", "etc.defaults"}).exitCode, 0);
        ASSERT_EQ(fixture::Run({"xz", "-0", "-f", "/run/payload.tar"}).exitCode, 0);
        fixture::WriteFile(kPatch + "/hda1.tgz", fixture::ReadFile("/run/payload.tar.xz"));
        snprintf(gszUpdaterPath, sizeof(gszUpdaterPath), "%s", kPatch.c_str());
        snprintf(gszVolumePath, sizeof(gszVolumePath), "/volume1");
    };
    c.call = [] {
        PatchVersionInfo info = {};
        info.extractsize = 1;
        return UPDTPlacePayload(&info, 1) == 0;
    };
    c.check = [](Plant, bool succeeded) -> std::string {
        if (!succeeded || !fixture::Exists("/volume1/QorvUpgrade.tar")) {
            return "the planted marker failed the payload";
        }
        return "";
    };
    fixture::RunPlantCase(c);
}

// The databases are dumped onto the first volume, here a USB disk's share
// that the user may write: the dump folder is root's own whatever the user
// planted at its name.
TEST(PlantedUpdaterNames, DatabaseDumpsGoIntoAFolderOfRoots)
{
    const std::string share = "/volumeUSB1/usbshare";
    const std::string dumpDir = share + "/.@pgsql_upgrade";
    fixture::LayOutVolumes({{share, 4}});
    fixture::PlantCase c;
    c.writer = "UpdateBackupPgSqlDB";
    c.name = dumpDir;
    c.leavesRootFile = false;
    c.setUp = [share] {
        ASSERT_EQ(chown(share.c_str(), fixture::kLocalUser, fixture::kLocalGroup), 0);
        fixture::FakeTool("/usr/qorv/etc/rc.d/S20pgsql.sh");
        fixture::FakeTool("/usr/qorv/bin/qorvindex");
        fixture::FakeTool("/usr/qorv/pgsql/bin/pg_dump", "", 0, "echo \"-- dump of database $5\"");
    };
    c.call = [] { return UpdateBackupPgSqlDB() == 0; };
    c.check = [dumpDir](Plant, bool) -> std::string {
        struct stat st;
        if (lstat(dumpDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 ||
            (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            return dumpDir + " is not a folder of root's that only root may write";
        }
        std::string dump = dumpDir + "/photo.sql";
        if (lstat(dump.c_str(), &st) != 0 || st.st_uid != 0 ||
            fixture::ReadFile(dump) != "-- dump of database photo\n") {
            return "the photo database was not dumped into it";
        }
        return "";
    };
    fixture::RunPlantCase(c);
}

// Each file a migration writes a secret into is private after the write,
// also when an older release left it readable by all.
TEST(UpdaterSecretFiles, APasswordFileLeftReadableIsPrivateAfterItsMigration)
{
    struct Case {
        const char *file;
        std::string old;
        std::function<int()> migration;
        mode_t mode;
        gid_t gid;
    };
    const std::string scrambled = RawScrambled("pw");
    const std::vector<Case> cases = {
        {"/etc/mysql.pass", "password=" + StoredWithNul("dbpass") + "\n", UpdateNetBkp, 0600, 0},
        {"/usr/qorv/etc/private/ldapbrowser.conf", "[root]\nbindpw=" + scrambled + "\n", UpdateFileSecKeys, 0600, 0},
        {"/usr/qorv/etc/printer.conf", "[Google Cloud Print]\ngoogle pass=" + scrambled + "\n", UpdateFileSecKeys, 0600,
         0},
        {"/usr/qorv/etc/mount.conf", "[m1]\npassword=" + scrambled + "\n", UpdateFileSecKeys, 0600, 0},
        {"/usr/qorv/etc/qorvsms.conf", "[qorvsms]\npasswd=\"" + StoredWithNul("smspw") + "\"\n", UpdateSMSPassword,
         0600, 0},
        {"/etc/rsyncd.secrets", "root:tkUe1GK1Rr8Jc|" + scrambled + "\n", UpdateRsyncdSecrets, 0640, 25},
        {"/etc/qorvnetbkp.conf",
         "[set1]\n\tbkp_shares=\"music\"\n\tserver_pass2=\"" + fixture::StoredPassword("netpw") + "\"\n",
         UpdateBkpSharesToBkpFolders, 0600, 0},
    };
    fixture::LayOut(fixture::Appliance{});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        fixture::WriteFile(c.file, c.old, 0644);
        ASSERT_EQ(chmod(c.file, 0644), 0);

        c.migration();

        struct stat st;
        ASSERT_EQ(stat(c.file, &st), 0);
        EXPECT_NE(fixture::ReadFile(c.file), c.old) << "the migration did not write the file";
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_FALSE(fixture::ReadAsLocalUser(c.file)) << "the local user reads the secret file";
        unlink(c.file);
    }
}
