// The configuration-upgrade runner over test tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_upgrade.h"
#include "fixture.h"

namespace
{

// Names of the steps run, in order; cleared by SetUp and before each case.
std::vector<std::string> gRan;

// Records "okN" and succeeds.
template <int N> int Step()
{
    gRan.push_back("ok" + std::to_string(N));
    return 0;
}
// Records "failN" and returns -1.
template <int N> int FailingStep()
{
    gRan.push_back("fail" + std::to_string(N));
    return -1;
}

// Table order is not build order on purpose.
const ConfigUpdateEntry kMain[] = {
    {2600, Step<1>, CONFIG_UPDATE_BEFORE_SERVICE_START},        {0, Step<2>, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {700, Step<3>, CONFIG_UPDATE_BEFORE_SERVICE_START},         {2636, Step<4>, CONFIG_UPDATE_BEFORE_NETWORK_START},
    {2636, Step<5>, CONFIG_UPDATE_BEFORE_SERVICE_START},        {1311, Step<6>, CONFIG_UPDATE_BEFORE_DAZEV_START},
    {0x80000000u, Step<7>, CONFIG_UPDATE_BEFORE_SERVICE_START}, {0, nullptr, CONFIG_UPDATE_ALL},
};
// Reached only when the second-table flag is set; both rows carry build 0.
const ConfigUpdateEntry kSecond[] = {
    {0, Step<8>, CONFIG_UPDATE_BEFORE_SPACE_ASSEMBLE},
    {0, Step<9>, CONFIG_UPDATE_BEFORE_SERVICE_START},
    {0, nullptr, CONFIG_UPDATE_ALL},
};

class ConfigUpgrade : public testing::Test
{
  protected:
    void SetUp() override
    {
        gRan.clear();
        // Points the updater's global tables at the test tables, replacing any table an earlier
        // test set.
        gpConfigUpdateMainTable = kMain;
        gpConfigUpdateSecondTable = kSecond;
    }
    // The runner reads the build to upgrade from out of this file's "buildnumber" key.
    void Version(const std::string &build) { fixture::WriteKeyValues("/tmp/VERSION", {{"buildnumber", build}}); }
};

} // namespace

// A row runs when its build is 0 or at least the build read, and its event is the one asked for or
// "all" is asked; build 2601 skips row 2600 but keeps row 2636.
TEST_F(ConfigUpgrade, BuildGateAndEventPickRowsInTableOrder)
{
    struct {
        const char *build;
        const char *event;
        int second;
        std::vector<std::string> ran;
    } cases[] = {
        // Equal build runs; lower builds do not; build 0 always.
        {"2600", "before_service_start", 0, {"ok1", "ok2", "ok5", "ok7"}},
        {"2601", "before_service_start", 0, {"ok2", "ok5", "ok7"}},
        {"2636", "before_service_start", 1, {"ok2", "ok5", "ok7", "ok9"}},
        {"600", "before_network_start", 0, {"ok4"}},
        {"600", "all", 0, {"ok1", "ok2", "ok3", "ok4", "ok5", "ok6", "ok7"}},
        {"1311", "before_dazev_start", 1, {"ok6"}},
        {"1", "before_space_assemble", 1, {"ok8"}},
        // Builds compare unsigned: a row above 2^31 is newer than any build.
        {"4000000000", "before_service_start", 0, {"ok2"}},
    };
    for (auto &c : cases) {
        // Without this, steps of earlier cases would stay in the list.
        gRan.clear();
        Version(c.build);
        EXPECT_EQ(UPDTConfigUpgrade("/tmp/VERSION", c.event, c.second), 0) << c.build << " " << c.event;
        EXPECT_EQ(gRan, c.ran) << "build " << c.build << ", event " << c.event;
    }
}

TEST_F(ConfigUpgrade, SecondTableOnlyWithItsFlag)
{
    // Only build-0 rows and row 0x80000000, larger than 9999, pass the gate.
    Version("9999");
    ASSERT_EQ(UPDTConfigUpgrade("/tmp/VERSION", "before_service_start", 0), 0);
    EXPECT_EQ(gRan, (std::vector<std::string>{"ok2", "ok7"}));
    gRan.clear();
    ASSERT_EQ(UPDTConfigUpgrade("/tmp/VERSION", "before_service_start", 1), 0);
    EXPECT_EQ(gRan, (std::vector<std::string>{"ok2", "ok7", "ok9"}));
}

TEST_F(ConfigUpgrade, AFailingRowDoesNotStopTheWalk)
{
    const ConfigUpdateEntry table[] = {
        {0, FailingStep<1>, CONFIG_UPDATE_BEFORE_SERVICE_START},
        {2000, FailingStep<2>, CONFIG_UPDATE_BEFORE_SERVICE_START},
        {2000, Step<3>, CONFIG_UPDATE_BEFORE_SERVICE_START},
        {0, nullptr, CONFIG_UPDATE_ALL},
    };
    // A local table, in use only for this test; the next SetUp points the global back at kMain.
    gpConfigUpdateMainTable = table;
    Version("1500");
    // Rows fail yet every later row still runs, the second table included; the result is -1
    // because some row failed.
    EXPECT_EQ(UPDTConfigUpgrade("/tmp/VERSION", "before_service_start", 1), -1);
    EXPECT_EQ(gRan, (std::vector<std::string>{"fail1", "fail2", "ok3", "ok9"}));
    // A build-0 row's failure names the build upgraded from, not the row's.
    EXPECT_TRUE(fixture::SyslogHas("failed to update config for version: 1500"));
    EXPECT_TRUE(fixture::SyslogHas("update config for version: 2000"));
    EXPECT_TRUE(fixture::SyslogHas("Original version number before upgrade: 1500, event: before_service_start"));
}

// Event names must match exactly: "ALL" and "before_service" are refused.
TEST_F(ConfigUpgrade, BadParametersFailBeforeAnyRow)
{
    Version("2600");
    struct {
        const char *file;
        const char *event;
        const char *logged;
    } cases[] = {
        {nullptr, "all", "bad parameters"},
        {"", "all", "bad parameters"},
        {"/tmp/VERSION", nullptr, "bad parameters"},
        {"/tmp/VERSION", "ALL", "bad parameters: ALL"},
        {"/tmp/VERSION", "before_service", "bad parameters: before_service"},
        {"/tmp/missing", "all", "failed to get buildnumber from /tmp/missing"},
    };
    // The flag is 1, yet no row of either table may run.
    for (auto c : cases) {
        EXPECT_EQ(UPDTConfigUpgrade(c.file, c.event, 1), -1) << c.logged;
        EXPECT_TRUE(fixture::SyslogHas(c.logged)) << c.logged;
    }
    EXPECT_TRUE(gRan.empty());
}

TEST_F(ConfigUpgrade, ZeroOrNonNumericBuildFailsBeforeAnyRow)
{
    // A build of zero, text or nothing is refused before any row runs.
    for (const char *build : {"0", "abc", ""}) {
        Version(build);
        EXPECT_EQ(UPDTConfigUpgrade("/tmp/VERSION", "all", 1), -1) << build;
    }
    EXPECT_TRUE(fixture::SyslogHas("bad original version number: abc, event: all"));
    EXPECT_TRUE(gRan.empty());
}

TEST_F(ConfigUpgrade, NullRowIsAFailure)
{
    EXPECT_EQ(UPDTRunConfigUpdateEntry(nullptr, 1, CONFIG_UPDATE_ALL), -1);
}

// Plain TEST with no SetUp; walks each table to its first row without a function, checking that
// every row's event is a known one and that the ending row has build 0 and "all".
TEST(MigrationTables, EndWithTheNullRowAndHoldOnlyKnownEvents)
{
    for (const ConfigUpdateEntry *table : {gpConfigUpdateMainTable, gpConfigUpdateSecondTable}) {
        const ConfigUpdateEntry *row = table;
        for (; row->pfnUpdate; ++row) {
            EXPECT_GE(row->event, CONFIG_UPDATE_BEFORE_NETWORK_START);
            EXPECT_LE(row->event, CONFIG_UPDATE_BEFORE_SERVICE_START);
        }
        EXPECT_EQ(row->build, 0u);
        EXPECT_EQ(row->event, CONFIG_UPDATE_ALL);
    }
}
