// Migrations of service data: the media indexer's queues, the photo
// share's extended-attribute folders, the database server's dump, drop and
// its tools' order, the music server's message files, old package start
// scripts, the old mail server's files and the event logs after a platform
// change. Each case runs the real updater from the row's build over the
// migrated system; what lies outside the configuration folders (volumes,
// packages, event logs) is checked after the run.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_tree.h"
#include "migration_checks.h"

namespace
{

// The database tools and the indexer as recording stand-ins that also note
// each run, with the user it ran as, in one shared order file.
const char *const kOrder = "/run/fake/pgsql.order";
// Installs the rc script, dropdb, pg_dump and qorvindex as fakes, each appending "<name> <args> as
// <user>" to kOrder. kOrder is emptied first, so a case sees only its own runs. startCode and
// stopCode are the rc script's exit codes for start and stop, which lets a case make either step
// fail.
void PgsqlTools(int startCode = 0, int stopCode = 0)
{
    fixture::MakeDirs("/run/fake");
    fixture::WriteFile(kOrder, "");
    // For example, dropdb run by admin with the argument mediaserver notes "dropdb mediaserver as
    // admin"; $(id -un) is what tells the admin drop apart from the root runs.
    const std::string note = "echo \"$(basename \"$0\") $* as $(id -un)\" >> " + std::string(kOrder);
    // The note comes first on every call, so a start that then exits with startCode is still
    // recorded.
    fixture::FakeTool("/usr/qorv/etc/rc.d/S20pgsql.sh", "", 0,
                      note + "\n[ \"$1\" = start ] && exit " + std::to_string(startCode) +
                          "\n[ \"$1\" = stop ] && exit " + std::to_string(stopCode));
    fixture::FakeTool("/usr/qorv/pgsql/bin/dropdb", "", 0, note);
    // In "-C -o -U admin photo" the fifth argument is the database name, so the dump text names
    // its database and each dump file can be checked by content.
    fixture::FakeTool("/usr/qorv/pgsql/bin/pg_dump", "", 0, note + "\necho \"-- dump of database $5\"");
    fixture::FakeTool("/usr/qorv/bin/qorvindex", "", 0, note);
    // The drop runs as the database owner, who must be able to note it.
    chmod("/run/fake", 0777);
    chmod(kOrder, 0666);
    std::system("chmod 0666 /run/fake/*");
}
// Splits the order file on newlines. A trailing newline adds no empty entry, and a last line
// without one is still taken: "a\nb\n" and "a\nb" both give {"a", "b"}, and an empty file gives an
// empty vector.
std::vector<std::string> PgsqlOrder()
{
    std::vector<std::string> lines;
    std::string text = fixture::ReadFile(kOrder);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        lines.push_back(text.substr(pos, end - pos));
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The database owner's account, which "su -l admin" needs.
const std::string kAdminAccount = "@@ file /etc/passwd\n"
                                  "root:x:0:0::/root:/bin/sh\n"
                                  "admin:x:1024:100::/tmp:/bin/sh\n"
                                  "@@ file /etc/shadow 0600\n"
                                  "root:*:19000:0:99999:7:::\n"
                                  "admin:*:19000:0:99999:7:::\n"
                                  "@@ file /etc/group\n"
                                  "root:x:0:\n"
                                  "users:x:100:\n"
                                  "administrators:x:101:admin\n";

} // namespace

// Build 1523 reads the /var/services/photo link and writes its target, prefixed with R:, into both
// queues.
TEST(DatabaseMediaMigrations, ThumbnailQueuesAskForThePhotoShare)
{
    // Both queue files hold the one resolved request; the second case shows that an older request
    // in a queue is overwritten, not kept.
    const std::string queues = "@@ file /var/spool/thumb_create.queue\nR:/volume1/photo\n"
                               "@@ file /var/spool/flv_create.queue\nR:/volume1/photo\n";
    // A regular file in place of the link makes readlink fail with EINVAL and the row exit 255,
    // whereas no entry at all only skips the row.
    fixture::CheckMigrationCases({
        {.name = "both queues ask for the photo share",
         .build = 1523,
         .expected = queues,
         .logged = {"Ready write [/var/spool/thumb_create.queue]", "Ready write [/var/spool/flv_create.queue]",
                    "UpdateGenerateNewThumbnails, err: 0"},
         .setUp =
             [] {
                 // Each case that makes the link removes it in tearDown, so the no-share case that
                 // follows finds none.
                 fixture::MakeDirs("/var/services");
                 symlink("/volume1/photo", "/var/services/photo");
             },
         .tearDown = [] { unlink("/var/services/photo"); }},
        {.name = "an old request is replaced, not appended to",
         .build = 1523,
         .old = "@@ file /var/spool/thumb_create.queue\nR:/volume2/old\n",
         .expected = queues,
         .setUp =
             [] {
                 fixture::MakeDirs("/var/services");
                 symlink("/volume1/photo", "/var/services/photo");
             },
         .tearDown = [] { unlink("/var/services/photo"); }},
        {.name = "no photo share: nothing is queued",
         .build = 1523,
         .logged = {"Not found /var/services/photo, skip Generate New Thumbnails"}},
        {.name = "a photo service path that is no link fails the row",
         .build = 1523,
         .exitCode = 255,
         .logged = {"Fail to readlink, err=Invalid argument", "UpdateGenerateNewThumbnails, err: -1"},
         .setUp = [] { fixture::WriteFile("/var/services/photo", ""); },
         .tearDown = [] { unlink("/var/services/photo"); }},
    });
}

TEST(DatabaseMediaMigrations, PhotoAttributeFoldersOpenWithoutFollowingLinks)
{
    // A share with attribute folders at two depths, a planted link named
    // "@eaDir" to a configuration folder and a link inside an attribute
    // folder to a configuration file: both targets keep their modes.
    auto share = [] {
        // The two attribute folders sit at the share's top and one level down in trip, each with a
        // file inside; c.jpg and plain are the controls that must keep 0600 and 0700.
        fixture::MakeDirs("/volume1/photo/trip/@eaDir/a.jpg", 0700);
        fixture::WriteFile("/volume1/photo/trip/@eaDir/a.jpg/SYNOPHOTO_THUMB_M.jpg", "t", 0600);
        fixture::MakeDirs("/volume1/photo/@eaDir", 0700);
        fixture::WriteFile("/volume1/photo/@eaDir/b.jpg@SynoEAStream", "s", 0640);
        fixture::WriteFile("/volume1/photo/trip/c.jpg", "c", 0600);
        fixture::MakeDirs("/volume1/photo/plain", 0700);
        symlink("/usr/qorv/etc/php", "/volume1/photo/plain/@eaDir");
        symlink("/usr/qorv/etc/snmpd.conf", "/volume1/photo/@eaDir/shadow");
        fixture::MakeDirs("/var/services");
        symlink("/volume1/photo", "/var/services/photo");
    };
    fixture::CheckMigrationCases({
        {.name = "attribute folders and their files open up; links and other files stay",
         .build = 702,
         // The thumbnail row of a later build asks for the share too.
         .expected = "@@ file /var/spool/thumb_create.queue\nR:/volume1/photo\n"
                     "@@ file /var/spool/flv_create.queue\nR:/volume1/photo\n",
         .logged = {"UpdatePhotoEadirPrivilege"},
         .setUp = share,
         .afterRun =
             [] {
                 // Attribute folders at either depth become 0777 and the files inside them 0666,
                 // including the thumbnail in the nested a.jpg folder.
                 EXPECT_EQ(ModeOf("/volume1/photo/trip/@eaDir"), 0777u);
                 EXPECT_EQ(ModeOf("/volume1/photo/trip/@eaDir/a.jpg"), 0777u);
                 EXPECT_EQ(ModeOf("/volume1/photo/trip/@eaDir/a.jpg/SYNOPHOTO_THUMB_M.jpg"), 0666u);
                 EXPECT_EQ(ModeOf("/volume1/photo/@eaDir"), 0777u);
                 EXPECT_EQ(ModeOf("/volume1/photo/@eaDir/b.jpg@SynoEAStream"), 0666u);
                 // c.jpg lies outside any attribute folder, and plain only holds the planted
                 // @eaDir link, so both keep their modes.
                 EXPECT_EQ(ModeOf("/volume1/photo/trip/c.jpg"), 0600u);
                 EXPECT_EQ(ModeOf("/volume1/photo/plain"), 0700u);
             },
         .tearDown =
             [] {
                 // Removing the share also takes the planted links inside it; the service link
                 // lies outside and is removed separately.
                 fixture::RemoveTree("/volume1/photo");
                 unlink("/var/services/photo");
             }},
        {.name = "no photo share: nothing to open up", .build = 702, .logged = {"UpdatePhotoEadirPrivilege"}},
    });
}

// Build 1499 runs the media database drop while the order file records each step and who ran it.
TEST(DatabaseMediaMigrations, MediaDatabaseIsDroppedByItsOwnerWhileTheServerRuns)
{
    // The first two cases expect the same four steps: even when start exits 1, the drop, the
    // re-index and the stop still run, and only the result turns to -1 with exit 255. The third
    // case makes stop exit 1, which fails the row the same way.
    fixture::CheckMigrationCases({
        {.name = "start, drop as admin, re-index, stop",
         .build = 1499,
         .old = kAdminAccount,
         .logged = {"UpdateDropMediaDB, err: 0"},
         .setUp = [] { PgsqlTools(); },
         .afterRun =
             [] {
                 // Each step is checked with its user: only dropdb runs as admin, through the
                 // account that kAdminAccount provides.
                 EXPECT_EQ(PgsqlOrder(),
                           (std::vector<std::string>{"S20pgsql.sh start as root", "dropdb mediaserver as admin",
                                                     "qorvindex -R all as root", "S20pgsql.sh stop as root"}));
             }},
        {.name = "a server that does not start fails the row, and is still stopped",
         .build = 1499,
         .old = kAdminAccount,
         .exitCode = 255,
         .logged = {"failed to start postgre database.", "UpdateDropMediaDB, err: -1"},
         .setUp = [] { PgsqlTools(1); },
         .afterRun =
             [] {
                 EXPECT_EQ(PgsqlOrder(),
                           (std::vector<std::string>{"S20pgsql.sh start as root", "dropdb mediaserver as admin",
                                                     "qorvindex -R all as root", "S20pgsql.sh stop as root"}));
             }},
        {.name = "a server that does not stop fails the row",
         .build = 1499,
         .old = kAdminAccount,
         .exitCode = 255,
         .logged = {"failed to stop postgre database.", "UpdateDropMediaDB, err: -1"},
         .setUp = [] { PgsqlTools(0, 1); }},
    });
}

TEST(DatabaseMediaMigrations, DatabasesAreDumpedOntoTheFirstVolume)
{
    // The drop of a later build runs first, as the table orders them.
    const std::vector<std::string> dumpOrder = {"S20pgsql.sh start as root",
                                                "dropdb mediaserver as admin",
                                                "qorvindex -R all as root",
                                                "S20pgsql.sh stop as root",
                                                "S20pgsql.sh start as root",
                                                "pg_dump -C -o -U admin photo as root",
                                                "pg_dump -C -o -U admin download as root",
                                                "pg_dump -C -o -U admin surveillance as root",
                                                "pg_dump -C -o -U admin roundcubemail as root",
                                                "qorvindex -R all as root",
                                                "S20pgsql.sh stop as root"};
    // The first case has two 4 MiB volumes and a link planted where download.sql would go; the
    // second has no volume at all.
    fixture::CheckMigrationCases({
        {.name = "four dumps into the first volume's folder, a planted link not followed",
         .build = 882,
         .old = kAdminAccount + "@@ file /usr/qorv/etc/planted.conf\nkeep\n",
         .logged = {"UpdateBackupPgSqlDB, err: 0"},
         .setUp =
             [] {
                 PgsqlTools();
                 fixture::LayOutVolumes({{"/volume1", 4}, {"/volume2", 4}});
                 // The dump folder is made beforehand so the planted link can sit in it before the
                 // run.
                 fixture::MakeDirs("/volume1/.@pgsql_upgrade");
                 symlink("/usr/qorv/etc/planted.conf", "/volume1/.@pgsql_upgrade/download.sql");
             },
         .afterRun =
             [&dumpOrder] {
                 // The planted link is not written through: that database is not dumped.
                 std::vector<std::string> order = dumpOrder;
                 // Index 6 is the download dump. Its target is a link, so the open fails and
                 // pg_dump is not run for it, while the other three dumps and the closing steps
                 // stay in order.
                 order.erase(order.begin() + 6);
                 EXPECT_EQ(PgsqlOrder(), order);
                 // Each remaining dump file holds exactly what the pg_dump fake printed for that
                 // database.
                 for (const char *db : {"photo", "surveillance", "roundcubemail"}) {
                     EXPECT_EQ(fixture::ReadFile(std::string("/volume1/.@pgsql_upgrade/") + db + ".sql"),
                               std::string("-- dump of database ") + db + "\n");
                 }
                 // The link still points at planted.conf, and with no expected tree planted.conf
                 // keeps its "keep" text; the failure shows only in syslog.
                 EXPECT_EQ(LinkOf("/volume1/.@pgsql_upgrade/download.sql"), "/usr/qorv/etc/planted.conf");
                 EXPECT_TRUE(fixture::SyslogHas("failed to open /volume1/.@pgsql_upgrade/download.sql"));
                 // Dumps go to the first volume only.
                 EXPECT_FALSE(fixture::Exists("/volume2/.@pgsql_upgrade"));
             },
         .tearDown =
             [] {
                 umount("/volume1");
                 umount("/volume2");
             }},
        {.name = "no volume: no dump, the server still started and stopped",
         .build = 882,
         .old = kAdminAccount,
         .setUp = [] { PgsqlTools(); },
         .afterRun =
             [&dumpOrder] {
                 // Without a volume no pg_dump and no re-index run, but the server is still
                 // started and stopped after the four drop steps.
                 EXPECT_EQ(PgsqlOrder(),
                           (std::vector<std::string>{dumpOrder[0], dumpOrder[1], dumpOrder[2], dumpOrder[3],
                                                     "S20pgsql.sh start as root", "S20pgsql.sh stop as root"}));
             }},
    });
}

TEST(DatabaseMediaMigrations, MusicServerMessageFilesBecomeLinks)
{
    // The package's MySQL folder, written into by setUp and removed with /var/packages in
    // tearDown.
    const std::string dir = "/var/packages/SqueezeCenter/target/MySQL/";
    fixture::CheckMigrationCases({
        {.name = "a copy becomes a link, a link stays",
         .build = 887,
         .logged = {"UpdateSqueezeCenter, err: 0"},
         .setUp =
             [dir] {
                 // A plain file in place of errmsg.sys is replaced by a link into the system's
                 // mysql english folder; errmsg.txt, already a link elsewhere, keeps its target.
                 fixture::WriteFile(dir + "errmsg.sys", "old copy");
                 symlink("/somewhere/errmsg.txt", (dir + "errmsg.txt").c_str());
             },
         .afterRun =
             [dir] {
                 EXPECT_EQ(LinkOf(dir + "errmsg.sys"), "/usr/qorv/mysql/share/mysql/english/errmsg.sys");
                 EXPECT_EQ(LinkOf(dir + "errmsg.txt"), "/somewhere/errmsg.txt");
             },
         .tearDown = [] { fixture::RemoveTree("/var/packages"); }},
        {.name = "no music server: nothing", .build = 887, .logged = {"UpdateSqueezeCenter, err: 0"}},
    });
}

TEST(DatabaseMediaMigrations, StartScriptsOfInstalledPackagesGo)
{
    // Build 2201 removes a start script from /usr/local/etc/rc.d when a folder with the script's
    // name less .sh exists under /var/packages. Foo.sh goes; Bar.sh has no package and stays;
    // Baz.conf is no .sh script and stays even though Baz is installed. A regular file named Foo
    // is not taken as a package, and an empty rc.d folder changes nothing.
    fixture::CheckMigrationCases({
        {.name = "a script of an installed package goes, another stays",
         .build = 2201,
         .old = "@@ file /usr/local/etc/rc.d/Foo.sh 0755\n#!/bin/sh\n"
                "@@ file /usr/local/etc/rc.d/Bar.sh 0755\n#!/bin/sh\n"
                "@@ file /usr/local/etc/rc.d/Baz.conf\n",
         .expected = "@@ absent /usr/local/etc/rc.d/Foo.sh\n",
         .setUp =
             [] {
                 fixture::MakeDirs("/var/packages/Foo");
                 fixture::MakeDirs("/var/packages/Baz");
             },
         .tearDown = [] { fixture::RemoveTree("/var/packages"); }},
        {.name = "a package file of the script's name is no package",
         .build = 2201,
         .old = "@@ file /usr/local/etc/rc.d/Foo.sh 0755\n#!/bin/sh\n",
         .setUp = [] { fixture::WriteFile("/var/packages/Foo", ""); },
         .tearDown = [] { fixture::RemoveTree("/var/packages"); }},
        {.name = "no start script at all: nothing to do", .build = 2201, .old = "@@ dir /usr/local/etc/rc.d\n"},
    });
}

TEST(DatabaseMediaMigrations, OldMailServerFilesAreKept)
{
    // Build 2558 copies the old mail server's files into OldConf; each missing one is logged as a
    // failed backup while the files present are still copied. The second case starts without
    // /usr/qorv/etc/packages and expects each level of the backup path to be made.
    fixture::CheckMigrationCases({
        {.name = "the files there are copied, the missing ones logged",
         .build = 2558,
         .old = "@@ file /usr/qorv/letterwharf/etc/aliases\npostmaster: root\n"
                "@@ file /usr/qorv/letterwharf/etc/main.cf\nmyhostname = nas\n",
         .expected = "@@ file /usr/qorv/etc/packages/MailServer/OldConf/aliases\npostmaster: root\n"
                     "@@ file /usr/qorv/etc/packages/MailServer/OldConf/main.cf\nmyhostname = nas\n",
         .logged = {"backup master.cf failed.", "backup dovecot.conf failed."},
         .notLogged = {"backup aliases failed.", "backup main.cf failed."}},
        {.name = "the backup folder is made when missing",
         .build = 2558,
         .old = "@@ absent /usr/qorv/etc/packages\n@@ file /usr/qorv/letterwharf/etc/dovecot.conf\nprotocols = imap\n",
         .expected = "@@ dir /usr/qorv/etc/packages\n@@ dir /usr/qorv/etc/packages/MailServer\n"
                     "@@ dir /usr/qorv/etc/packages/MailServer/OldConf\n"
                     "@@ file /usr/qorv/etc/packages/MailServer/OldConf/dovecot.conf\nprotocols = imap\n"},
    });
}

namespace
{

// The event log files that Platforms writes and that LogsKept and LogsCleared check. The clearing
// case expects unlink lines for the first and last of them.
const char *const kLogFiles[] = {"/var/log/qorvsys.log",    "/var/log/qorvman1.log", "/var/log/qorvconn.log",
                                 "/var/log/qorvbackup.log", "/var/log/qorvcopy.log", "/var/log/qorvnetbkp.log",
                                 "/var/log/qorvsur.log"};

// The old system's facts, the running system's database alignment and an
// event log file of every class.
std::function<void()> Platforms(const std::string &oldUnique, const std::string &oldEndian, const std::string &newAlign)
{
    // Captures the arguments by copy so the returned setUp outlives the call. An empty argument
    // leaves that fact out: no old qorvinfo.conf, no old endian file, or no pg_controldata fake.
    // The cases use this for an unknown old platform, byte order or new alignment.
    return [=] {
        if (!oldUnique.empty()) {
            fixture::WriteFile("/.old_patch_info/qorvinfo.conf", "unique=\"" + oldUnique + "\"\n");
        }
        if (!oldEndian.empty()) {
            fixture::WriteFile("/.old_patch_info/.system_info/endian", oldEndian + "\n");
        }
        if (!newAlign.empty()) {
            // The fake prints just the alignment value, which the logs then report as the new
            // alignment.
            fixture::FakeTool("/usr/qorv/pgsql/bin/pg_controldata", newAlign + "\n");
        }
        // Every case starts with all seven logs present, so LogsCleared shows that each one was
        // removed.
        for (const char *file : kLogFiles) {
            fixture::WriteFile(file, "event records");
        }
    };
}
void LogsKept()
{
    for (const char *file : kLogFiles) {
        EXPECT_TRUE(fixture::Exists(file)) << file;
    }
}
void LogsCleared()
{
    for (const char *file : kLogFiles) {
        EXPECT_FALSE(fixture::Exists(file)) << file;
    }
}
// Every case's tearDown, so the old system's facts and the pg_controldata fake do not reach the
// next case.
void NoOldSystem()
{
    fixture::RemoveTree("/.old_patch_info");
    unlink("/usr/qorv/pgsql/bin/pg_controldata");
}

} // namespace

// All cases run from build 1. As the logs bear out, a different byte order clears the logs even
// when the new alignment is unknown. The same byte order clears them only when a known new
// alignment differs, and no old system keeps them. For example, qorv_88f6281_ds109 logs an old
// alignment of 8 against the new 4, so every class is cleared.
TEST(DatabaseMediaMigrations, EventLogsAreClearedOnlyForAKnownOtherPlatform)
{
    // keep and clean match the capitalised messages; the lowercase "preserve old syslog file
    // (...)" lines of the last two cases are checked by their own text.
    const std::string keep = "Preserve old syslog file.";
    const std::string clean = "Clean old syslog file";
    // In the third case the old endian file's "big" decides the byte order, although the unique
    // string names the same x86 platform as the first case.
    fixture::CheckMigrationCases({
        {.name = "same byte order and alignment: kept",
         .build = 1,
         .logged = {"(IsSameEndian) orginal endian: 2, new endian: 2",
                    "(IsSameMaxAlign) org alignment: 4(x86), new alignment: 4", keep},
         .notLogged = {clean},
         .setUp = Platforms("qorv_x86_ds411", "", "4"),
         .afterRun = LogsKept,
         .tearDown = NoOldSystem},
        {.name = "same byte order, other alignment: every class cleared",
         .build = 1,
         .logged = {"org alignment: 8(88f6281), new alignment: 4", "Clean old syslog file (endian: 1, align: 0).",
                    "unlink [/var/log/qorvsys.log]", "unlink [/var/log/qorvsur.log]"},
         .setUp = Platforms("qorv_88f6281_ds109", "", "4"),
         .afterRun = LogsCleared,
         .tearDown = NoOldSystem},
        {.name = "other byte order from the old system's own file: cleared",
         .build = 1,
         .logged = {"orginal endian: 1, new endian: 2", "Clean old syslog file (endian: 0, align: 1)."},
         .setUp = Platforms("qorv_x86_ds411", "big", "4"),
         .afterRun = LogsCleared,
         .tearDown = NoOldSystem},
        {.name = "other byte order, the new alignment unknown: cleared",
         .build = 1,
         .logged = {"Clean old syslog file (endian: 0, align: -1)."},
         .setUp = Platforms("qorv_ppc_ds107", "", ""),
         .afterRun = LogsCleared,
         .tearDown = NoOldSystem},
        {.name = "same byte order, the new alignment unknown: kept",
         .build = 1,
         .logged = {"preserve old syslog file (endian: 1, align: -1)."},
         .notLogged = {clean},
         .setUp = Platforms("qorv_88f6281_ds109", "", ""),
         .afterRun = LogsKept,
         .tearDown = NoOldSystem},
        {.name = "a system never migrated: kept",
         .build = 1,
         .logged = {"orginal endian: -1, new endian: -1", "preserve old syslog file (endian: -1, align: -1)."},
         .notLogged = {clean},
         .setUp = Platforms("", "", "8"),
         .afterRun = LogsKept,
         .tearDown = NoOldSystem},
    });
}
