// The whole upgrade of a system of build 540: every row the tables carry
// finds an old input in one hand-written tree, the real updater runs them
// all, and the configuration folders must equal the hand-written result;
// then the same old system at the start of build 2636's services, where
// only the rows of build 0 and 2636 and the event-log check may touch it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config_upgrade.h"
#include "fixture.h"
#include "fixture_oldsystem.h"
#include "fixture_tree.h"
#include "migration_checks.h"

namespace
{

// The builds of the "update config for version" lines, in log order.
std::vector<unsigned> LoggedBuilds()
{
    std::vector<unsigned> builds;
    const std::string plain = " update config for version: ";
    for (const std::string &line : fixture::SyslogLines()) {
        size_t pos = line.find(plain);
        if (pos != std::string::npos && line.find("failed to") == std::string::npos) {
            builds.push_back(static_cast<unsigned>(std::stoul(line.substr(pos + plain.size()))));
        }
    }
    return builds;
}

// The builds of the main table's rows that an "all" walk from `build` runs.
std::vector<unsigned> TableBuilds(unsigned build)
{
    std::vector<unsigned> builds;
    for (const ConfigUpdateEntry *row = gpConfigUpdateMainTable; row->pfnUpdate; ++row) {
        if (row->build != 0 && row->build >= build) {
            builds.push_back(row->build);
        }
    }
    return builds;
}

std::string Tree(const char *file)
{
    return fixture::ReadFile(fixture::SourceDir() + "/tests/" + file);
}

} // namespace

TEST(OldBuildUpgrade, EveryRowBringsABuild540SystemUpToDate)
{
    fixture::CheckMigrationCase({
        .name = "updater -c all from build 540",
        .event = "all",
        .build = 540,
        .old = Tree(fixture::kBuild540Tree),
        .expected = Tree(fixture::kBuild540UpgradedTree),
        .logged = {"Original version number before upgrade: 540, event: all", "Preserve old syslog file.",
                   "UpdateMovePgSQL, err=0", "UpdateBackupPgSqlDB, err: 0"},
        .notLogged = {"failed to update config", "err: -1", "err=-1"},
        .setUp = fixture::LayOutBuild540Data,
        .afterRun =
            [] {
                // Rows in table order, each build once per row.
                std::vector<unsigned> logged = LoggedBuilds();
                EXPECT_EQ(logged, TableBuilds(540));
                // The database on the volume, the dumps beside it, the
                // photo share's attribute folders open, the logs kept.
                EXPECT_EQ(fixture::ReadFile("/volume1/@database/pgsql/PG_VERSION"), "8.3\n");
                EXPECT_FALSE(fixture::Exists("/var/database/pgsql"));
                EXPECT_EQ(fixture::ReadFile("/volume1/.@pgsql_upgrade/photo.sql"), "-- dump of database photo\n");
                EXPECT_EQ(ModeOf("/volume1/photo/@eaDir/a.jpg"), 0777u);
                EXPECT_EQ(ModeOf("/volume1/photo/@eaDir/a.jpg/THUMB_M.jpg"), 0666u);
                EXPECT_FALSE(fixture::Exists("/var/packages/Foo.sh"));
                for (const char *file : fixture::Build540LogFiles()) {
                    EXPECT_TRUE(fixture::Exists(file)) << file;
                }
            },
        .tearDown = fixture::RemoveBuild540Data,
        // The telnet row writes its key anew on every walk from before its
        // build: only the key's place changes, after the database row's.
        .secondRun = "@@ keys /etc/qorvinfo.conf\n-runtelnet\nruntelnet=\"no\"\n",
    });
}

TEST(OldBuildUpgrade, AServiceStartAtBuild2636TouchesOnlyItsOwnRows)
{
    fixture::CheckMigrationCase({
        .name = "updater -c before_service_start from build 2636",
        .build = 2636,
        .old = Tree(fixture::kBuild540Tree),
        .expected = Tree(fixture::kBuild540StartedTree),
        .logged = {"Preserve old syslog file."},
        .notLogged = {"failed to update config", "UpdateMovePgSQL", "UpdateGenerateNewThumbnails"},
        .setUp = fixture::LayOutBuild540Data,
        .afterRun =
            [] {
                EXPECT_EQ(LoggedBuilds(), (std::vector<unsigned>{2636, 2636}));
                EXPECT_TRUE(fixture::Exists("/var/database/pgsql/PG_VERSION"));
                EXPECT_EQ(ModeOf("/volume1/photo/@eaDir/a.jpg"), 0700u);
            },
        .tearDown = fixture::RemoveBuild540Data,
    });
}
