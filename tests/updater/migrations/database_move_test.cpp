// The database folder's way onto a data volume: the move of the system
// copy to the first internal volume with room, the folder a system
// migration saved on a volume put back, the cases that leave it where it
// is, and the old global recycle-bin switch carried to the shares. Volumes
// are real mounts, so free space is the kernel's own.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_tree.h"
#include "migration_checks.h"

namespace
{

// Where SystemDatabase puts the system copy; kLink is the service link whose target each case
// checks to see where the database ended up.
const char *const kSystemDb = "/var/database/pgsql";
const char *const kLink = "/var/services/pgsql";

// The system copy of the database: `files` files of `cbEach` bytes, on a
// file system of its own as the system partition is.
void SystemDatabase(int files, size_t cbEach)
{
    // A 16 MiB tmpfs gives the system copy a mount of its own, which Unmount takes down after the
    // volumes.
    fixture::Mount("tmpfs", "/var/database", "size=16m");
    fixture::MakeDirs(std::string(kSystemDb) + "/base", 0700);
    for (int i = 0; i < files; ++i) {
        fixture::WriteFile(std::string(kSystemDb) + "/base/" + std::to_string(i), std::string(cbEach, 'd'), 0600);
    }
    fixture::WriteFile(std::string(kSystemDb) + "/PG_VERSION", "8.3\n", 0600);
    fixture::MakeDirs("/var/services");
    // Removing any earlier link first keeps symlink from failing on an existing path when cases
    // run one after another.
    unlink(kLink);
    symlink(kSystemDb, kLink);
}

// Return values are ignored, so a path that is not mounted costs nothing; Unmount({}) in the
// no-RAID case only undoes SystemDatabase.
void Unmount(const std::vector<std::string> &paths)
{
    for (const std::string &path : paths) {
        umount(path.c_str());
    }
    umount("/var/database");
    unlink(kLink);
}

// lstat is used so that a symlink in place of the folder fails the S_ISDIR check instead of being
// followed to a directory. Mode, owner 1024 and group 100 must all match exactly.
void ExpectOwnedFolder(const std::string &path)
{
    struct stat st = {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u) << path;
    EXPECT_EQ(st.st_uid, 1024u) << path;
    EXPECT_EQ(st.st_gid, 100u) << path;
}

// Expected only where the system copy is moved. Cases that restore a saved folder, leave the
// database in place or fail do not list it.
const std::string kRunning = "@@ keys /etc/qorvinfo.conf\nrunpgsql=\"yes\"\n";

} // namespace

TEST(DatabaseMove, SystemCopyMovesToTheFirstInternalVolumeWithRoom)
{
    fixture::CheckMigrationCase({
        .name = "a USB volume and a full internal one are passed over",
        .build = 1233,
        .expected = kRunning,
        .logged = {"[UPDTFindVoltoMovePGSQL] Find [3] internal volume, external volume count= [1]",
                   "UPDTFindVoltoMovePGSQL, err=0", "UpdateMovePgSQL, err=0"},
        .setUp =
            [] {
                // Sizes are in MiB. The database is three 512 KiB files, 1.5 MiB in all, so the 1
                // MiB volume1 is too small and the 8 MiB USB volume is passed over as external,
                // which leaves volume2.
                fixture::LayOutVolumes({{"/volumeUSB1/usbshare", 8}, {"/volume1", 1}, {"/volume2", 8}});
                SystemDatabase(3, 512 * 1024);
            },
        .afterRun =
            [] {
                // The move takes the system copy away rather than leaving a second copy behind.
                EXPECT_FALSE(fixture::Exists(kSystemDb));
                ExpectOwnedFolder("/volume2/@database");
                // base/2 is the last of the three files; comparing its full 512 KiB content shows
                // that the data arrived whole.
                EXPECT_TRUE(fixture::ReadFile("/volume2/@database/pgsql/base/2") == std::string(512 * 1024, 'd'));
                EXPECT_EQ(fixture::ReadFile("/volume2/@database/pgsql/PG_VERSION"), "8.3\n");
                EXPECT_EQ(LinkOf(kLink), "/volume2/@database/pgsql");
                // The database owner keeps the files.
                struct stat st = {};
                EXPECT_EQ(stat("/volume2/@database/pgsql/base/2", &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0600u);
                // Neither passed-over volume gets a folder.
                EXPECT_FALSE(fixture::Exists("/volume1/@database"));
                EXPECT_FALSE(fixture::Exists("/volumeUSB1/usbshare/@database"));
            },
        .tearDown =
            [] {
                Unmount({"/volumeUSB1/usbshare", "/volume1", "/volume2"});
            },
    });
}

TEST(DatabaseMove, WithoutRoomOrInternalVolumeTheDatabaseStays)
{
    // After a failed or skipped move, the system copy and the link must stay as they were.
    auto stays = [] {
        EXPECT_EQ(fixture::ReadFile(std::string(kSystemDb) + "/PG_VERSION"), "8.3\n");
        EXPECT_EQ(LinkOf(kLink), kSystemDb);
    };
    // Here 3 MiB of data meets 2 MiB free: the search ends with 4, UpdateMovePgSQL with -1, and
    // the row exits 255, leaving the data in place.
    fixture::CheckMigrationCase({
        .name = "3 MiB of database, 2 MiB free: 4 MB asked for",
        .build = 1233,
        .exitCode = 255,
        .logged = {"Insufficient volume space for backing up pgsql. Please make [4] MB free space and try again.",
                   "Not found volume for pgsql: ret=4", "UpdateMovePgSQL, err=-1"},
        .setUp =
            [] {
                fixture::LayOutVolumes({{"/volume1", 2}});
                SystemDatabase(3, 1024 * 1024);
            },
        .afterRun = stays,
        .tearDown = [] { Unmount({"/volume1"}); },
    });
    // With only an external volume the search itself returns 0 yet finds nothing, so the row still
    // fails. The absence of "Find [" shows that no volume count is logged.
    fixture::CheckMigrationCase({
        .name = "only a USB volume",
        .build = 1233,
        .exitCode = 255,
        .logged = {"UPDTFindVoltoMovePGSQL, err=0", "Not found volume for pgsql: ret=0"},
        .notLogged = {"Find ["},
        .setUp =
            [] {
                fixture::LayOutVolumes({{"/volumeUSB1/usbshare", 8}});
                SystemDatabase(1, 1024);
            },
        .afterRun = stays,
        .tearDown = [] { Unmount({"/volumeUSB1/usbshare"}); },
    });
}

TEST(DatabaseMove, DataOnAVolumeAlreadyIsNothingToDo)
{
    // The link targets /volume1/@database/pgsql, which is never created, so the decision rests on
    // where the link points; the system copy is left untouched.
    fixture::CheckMigrationCase({
        .name = "the link points at a data volume",
        .build = 1233,
        .logged = {"pgsql has already on data volume", "Not found volume for pgsql: ret=0", "UpdateMovePgSQL, err=0"},
        .setUp =
            [] {
                fixture::LayOutVolumes({{"/volume1", 8}});
                SystemDatabase(1, 1024);
                unlink(kLink);
                symlink("/volume1/@database/pgsql", kLink);
            },
        .afterRun = [] { EXPECT_TRUE(fixture::Exists(std::string(kSystemDb) + "/PG_VERSION")); },
        .tearDown = [] { Unmount({"/volume1"}); },
    });
    // With no system copy and no setUp, the row succeeds without logging any volume search.
    fixture::CheckMigrationCase(
        {.name = "no system copy", .build = 1233, .logged = {"UpdateMovePgSQL, err=0"}, .notLogged = {"UPDTFind"}});
}

TEST(DatabaseMove, SavedFolderOfASystemMigrationIsPutBack)
{
    // Builds a setUp: two volumes, a spacetool fake answering "/volume2", and, when saved is true,
    // a 9.3 database folder left at /volume2/@pgsql.
    auto volumes = [](bool saved) {
        return [saved] {
            fixture::LayOutVolumes({{"/volume1", 8}, {"/volume2", 8}});
            fixture::FakeTool("/usr/qorv/bin/spacetool", "/volume2\n");
            if (saved) {
                fixture::MakeDirs("/volume2/@pgsql/base", 0700);
                fixture::WriteFile("/volume2/@pgsql/PG_VERSION", "9.3\n", 0600);
            }
        };
    };
    // The marker's uuid must be resolved with exactly one --get-volpath call, and the link must
    // end on volume2 whether or not a saved folder was there.
    auto toolAsked = [] {
        EXPECT_EQ(fixture::ToolCalls("/usr/qorv/bin/spacetool"),
                  (std::vector<std::vector<std::string>>{{"--get-volpath", "5f0c-uuid"}}));
        EXPECT_EQ(LinkOf(kLink), "/volume2/@database/pgsql");
    };
    // The saved folder is renamed into place: its 9.3 PG_VERSION shows up under @database/pgsql,
    // @pgsql is gone and the marker is removed.
    fixture::CheckMigrationCase({
        .name = "the saved folder becomes the volume's database folder",
        .build = 1233,
        .old = "@@ file /.pgsql_bkp\n5f0c-uuid\n",
        .expected = "@@ absent /.pgsql_bkp\n",
        .logged = {"Restore pgsql database...", "RenamePgSQL, err=0", "UpdateMovePgSQL, err=0"},
        .setUp = volumes(true),
        .afterRun =
            [toolAsked] {
                toolAsked();
                ExpectOwnedFolder("/volume2/@database");
                EXPECT_EQ(fixture::ReadFile("/volume2/@database/pgsql/PG_VERSION"), "9.3\n");
                EXPECT_FALSE(fixture::Exists("/volume2/@pgsql"));
            },
        .tearDown =
            [] {
                Unmount({"/volume1", "/volume2"});
            },
    });
    fixture::CheckMigrationCase({
        .name = "no saved folder on the volume: the service still points there",
        .build = 1233,
        .old = "@@ file /.pgsql_bkp\n5f0c-uuid\n",
        .expected = "@@ absent /.pgsql_bkp\n",
        .logged = {"Skip restore pgSQL, because not found [/volume2/@pgsql]", "RenamePgSQL, err=0"},
        .setUp = volumes(false),
        .afterRun = toolAsked,
        .tearDown =
            [] {
                Unmount({"/volume1", "/volume2"});
            },
    });
    // An empty marker makes the restore fail with -1, but the row still succeeds by moving the
    // system copy to volume1, the first volume with room, as if no marker were there.
    fixture::CheckMigrationCase({
        .name = "an empty marker: the system copy moves instead",
        .build = 1233,
        .old = "@@ file /.pgsql_bkp\n",
        .expected = kRunning,
        .logged = {"failed to read uuid from /.pgsql_bkp", "RenamePgSQL, err=-1", "UpdateMovePgSQL, err=0"},
        .setUp =
            [volumes] {
                volumes(false)();
                SystemDatabase(1, 1024);
            },
        .afterRun = [] { EXPECT_EQ(LinkOf(kLink), "/volume1/@database/pgsql"); },
        .tearDown =
            [] {
                Unmount({"/volume1", "/volume2"});
            },
        // The marker stays for the next start, which finds the data moved.
    });
}

// No volumes are laid out, yet the link is expected at /volume1/@database/pgsql; Unmount gets no
// paths.
TEST(DatabaseMove, ModelWithoutRaidUsesTheFirstVolume)
{
    fixture::CheckMigrationCase({
        .name = "no RAID",
        .build = 1233,
        .old = "@@ keys /etc.defaults/qorvinfo.conf\nsupportraid=\"no\"\n",
        .expected = kRunning,
        .logged = {"UpdateMovePgSQL, err=0"},
        .setUp = [] { SystemDatabase(1, 1024); },
        .afterRun = [] { EXPECT_EQ(LinkOf(kLink), "/volume1/@database/pgsql"); },
        .tearDown = [] { Unmount({}); },
    });
}

TEST(RecycleBinMigration, OldGlobalSwitchGoes)
{
    // Build 2534: a switch that is off is simply removed.
    fixture::CheckMigrationCase({
        .name = "switched off: the key goes",
        .build = 2534,
        .old = "@@ keys /etc/qorvinfo.conf\ncifs_recycle_bin_enabled=\"no\"\n",
        .expected = "@@ keys /etc/qorvinfo.conf\n-cifs_recycle_bin_enabled\n",
    });
    // With the switch on and smb.conf absent, the row exits 255, and with no expected tree the key
    // stays. The log line goes on past the shown "[0x" prefix.
    fixture::CheckMigrationCase({
        .name = "switched on without a share configuration: the row fails, the key stays for the next start",
        .build = 2534,
        .old = "@@ keys /etc/qorvinfo.conf\ncifs_recycle_bin_enabled=\"yes\"\n@@ absent /usr/qorv/etc/smb.conf\n",
        .exitCode = 255,
        .logged = {"Upgrade recycle bin conf failed. [0x"},
    });
}
