// Storing a group: create with a free id, change, rename (also in case
// only) and its refusals, the hooks around it, and a rename followed into
// the user lists of every share, read back by testparm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_accounts.h"
#include "fixture_groups.h"
#include "fixture_plugin.h"
#include "fixture_share.h"
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_share.h"

namespace
{

// Public names @sales in two lists, and @salesforce shares the "sales" prefix, so a rename of
// sales must leave @salesforce alone. @dev appears in two sections and must not change.
const char kShares[] = "[Public]\n"
                       "\tpath = /share/MD0_DATA/Public\n"
                       "\tinvalid users = @sales\n"
                       "\twrite list = bob,@sales,@salesforce\n"
                       "\tread list = @dev\n"
                       "[Web]\n"
                       "\tpath = /share/MD0_DATA/Web\n"
                       "\twrite list = @dev\n";

class GroupSet : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The share unit gets the global section plus kShares, and the group "salesforce" is added
        // at gid 65530.
        fixture::LayOutShareUnit(fixture::SmbGlobal() + kShares, {});
        fixture::GroupFiles files = fixture::DefaultGroupFiles();
        files.group += "salesforce:x:65530:\n";
        fixture::LayOutGroups(files);
        // A running unit has its share database: built now, from lists
        // that name the groups as they are before the change.
        PQORVSHAREDB pShareDB = QORVShareDBOpenDefault();
        ASSERT_NE(pShareDB, nullptr);
        // Opened and closed at once, only so that the share database exists before each test
        // changes a group.
        QORVShareDBClose(pShareDB);
    }
    // Builds a record with QORVGroupAlloc2, null-terminating the member list first, then stores it
    // with QORVGroupSet under the old name; a null old name creates the group. Returns the result
    // of QORVGroupSet.
    static int Set(const char *szOld, const char *szName, gid_t gid, std::vector<const char *> members = {})
    {
        members.push_back(nullptr);
        PQORVGROUP pGroup = nullptr;
        EXPECT_EQ(QORVGroupAlloc2(&pGroup, szName, gid, members.data()), 0);
        int ret = QORVGroupSet(szOld, pGroup);
        QORVGroupFree(pGroup);
        return ret;
    }
    // Returns (gid_t)-2 when the lookup fails, a value distinct from the -1 that Set passes to ask
    // for a free id.
    static gid_t Gid(const char *szName)
    {
        gid_t gid = 0;
        return QORVGroupGetGID(szName, &gid) == 0 ? gid : static_cast<gid_t>(-2);
    }
};

// A gid of -1 asks for a free id: the first create gets 65538 and the next 65539. The name is
// stored as given ("Team") yet found as "team", and the index line at the top of /etc/group reads
// 65538 after the first create.
TEST_F(GroupSet, CreatesWithAFreeId)
{
    EXPECT_EQ(Set(nullptr, "Team", static_cast<gid_t>(-1), {"bob"}), 0);
    EXPECT_EQ(Gid("team"), 65538u);
    std::string group = fixture::ReadFile("/etc/group");
    EXPECT_TRUE(group.starts_with("#$_@GID__INDEX@_$65538$\n")) << group;
    EXPECT_NE(group.find("\nTeam:x:65538:bob\n"), std::string::npos) << group;
    EXPECT_EQ(Set(nullptr, "Next", static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(Gid("Next"), 65539u);
}

// Every refusal fails with its own code and leaves /etc/group byte for byte as it was. All cases
// pass gid 65540.
TEST_F(GroupSet, Refusals)
{
    const struct {
        const char *name;
        const char *oldName;
        const char *newName;
        int err;
    } cases[] = {
        {"create onto a name in another case", nullptr, "SALES", 0x1700},
        {"rename onto a taken name", "sales", "Dev", 0x1700},
        {"change of a missing group", "nosuch", "nosuch", 0x1800},
        {"rename of a missing group", "nosuch", "other", 0x1800},
        {"empty name", nullptr, "", 0x1600},
    };
    std::string before = fixture::ReadFile("/etc/group");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(Set(c.oldName, c.newName, 65540), -1);
        EXPECT_EQ(QLIBCErrGet(), c.err);
        EXPECT_EQ(fixture::ReadFile("/etc/group"), before);
    }
    // A null record is refused with 0x0D00.
    EXPECT_EQ(QORVGroupSet(nullptr, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

// The share dump writes every list between two "nobody" items.
void ExpectShareLists(const char *szInvalid, const char *szWrite)
{
    fixture::Testparm tp = fixture::RunTestparm("/usr/qorv/etc/smb.conf");
    ASSERT_EQ(tp.exitCode, 0) << tp.err;
    EXPECT_TRUE(tp.complaints.empty());
    EXPECT_EQ(tp.sections["Public"]["invalid users"], szInvalid);
    EXPECT_EQ(tp.sections["Public"]["write list"], szWrite);
    EXPECT_EQ(tp.sections["Public"]["read list"], "nobody @dev nobody");
    EXPECT_EQ(tp.sections["Web"]["write list"], "nobody @dev nobody");
}

// A rename that changes only case keeps gid 65536 and rewrites @sales to @Sales in both Public
// lists, but never touches @salesforce.
TEST_F(GroupSet, RenameInCaseOnlyKeepsTheIdAndFollowsIntoTheShareLists)
{
    EXPECT_EQ(Set("sales", "Sales", 65536, {"bob"}), 0);
    EXPECT_EQ(Gid("Sales"), 65536u);
    ExpectShareLists("nobody @Sales nobody", "nobody bob @Sales @salesforce nobody");
}

TEST_F(GroupSet, RenameFollowsIntoTheShareLists)
{
    EXPECT_EQ(Set("sales", "team", 65536, {"bob"}), 0);
    EXPECT_EQ(Gid("team"), 65536u);
    // After the rename the old name no longer resolves, so Gid returns its -2 marker.
    EXPECT_EQ(Gid("sales"), static_cast<gid_t>(-2));
    ExpectShareLists("nobody @team nobody", "nobody bob @team @salesforce nobody");
}

// Each QORVGroupSet runs the hook twice, with --pre and then --post. The refused create of the
// existing "dev" still runs both, and its post run sees RESULT "-1". ORIGIN_GROUP_NAME is empty
// for a create.
TEST_F(GroupSet, HooksSeeTheChangeAndItsResult)
{
    fixture::PluginHook("group_set", "watch");
    EXPECT_EQ(Set("sales", "team", 65536), 0);
    EXPECT_EQ(Set(nullptr, "dev", 65541), -1);
    std::vector<fixture::HookRun> runs = fixture::HookRuns();
    ASSERT_EQ(runs.size(), 4u);
    const struct {
        const char *arg, *result, *origin, *name;
    } expected[] = {
        {"--pre", "0", "sales", "team"},
        {"--post", "0", "sales", "team"},
        {"--pre", "0", "", "dev"},
        {"--post", "-1", "", "dev"},
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].args, std::vector<std::string>{expected[i].arg});
        EXPECT_EQ(runs[i].env["RESULT"], expected[i].result);
        EXPECT_EQ(runs[i].env["ORIGIN_GROUP_NAME"], expected[i].origin);
        EXPECT_EQ(runs[i].env["GROUP_NAME"], expected[i].name);
    }
}

TEST(SmmspGroupSet, FollowsTheUsersWithABackupAccount)
{
    fixture::LayOutShareUnit(fixture::SmbGlobal(), {});
    fixture::GroupFiles files = fixture::DefaultGroupFiles();
    // The 11 characters are "smmsp:x:25:", so the line gains the members Bob, alice and BOB.
    files.group.replace(files.group.find("smmsp:x:25:"), 11, "smmsp:x:25:Bob,alice,BOB");
    fixture::LayOutGroups(files);
    // Cuts the smmsp line, without its newline, out of the current /etc/group.
    auto smmsp = [] {
        std::string group = fixture::ReadFile("/etc/group");
        size_t pos = group.find("\nsmmsp:");
        return group.substr(pos + 1, group.find('\n', pos + 1) - pos - 1);
    };
    // Renaming bob matches both spellings, Bob and BOB, and writes a single "admin" in the first
    // one's place.
    EXPECT_EQ(QORVSmmspGroupSet("bob", "admin", QORV_SMMSP_RENAME), 0);
    EXPECT_EQ(smmsp(), "smmsp:x:25:admin,alice") << "members are read once each, spelled as stored";
    // Removal matches "ADMIN" to the stored "admin" ignoring case; an add appends at the end.
    EXPECT_EQ(QORVSmmspGroupSet("ADMIN", nullptr, QORV_SMMSP_REMOVE), 0);
    EXPECT_EQ(smmsp(), "smmsp:x:25:alice");
    EXPECT_EQ(QORVSmmspGroupSet(nullptr, "bob", QORV_SMMSP_ADD), 0);
    EXPECT_EQ(smmsp(), "smmsp:x:25:alice,bob");

    // Add and rename need a new user, remove needs an old one, and 4 is no known operation. All
    // four fail with 0x0D00.
    const struct {
        const char *user, *newUser;
        int op;
    } bad[] = {{"bob", nullptr, QORV_SMMSP_ADD},
               {"bob", nullptr, QORV_SMMSP_RENAME},
               {nullptr, "bob", QORV_SMMSP_REMOVE},
               {"bob", "bob", 4}};
    for (const auto &b : bad) {
        EXPECT_EQ(QORVSmmspGroupSet(b.user, b.newUser, b.op), -1);
        EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    }
    // Without the group nothing is made up.
    files.group.replace(files.group.find("smmsp:x:25:Bob,alice,BOB\n"), 25, "");
    fixture::LayOutGroups(files);
    EXPECT_EQ(QORVSmmspGroupSet(nullptr, "bob", QORV_SMMSP_ADD), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x1800);
    EXPECT_EQ(fixture::ReadFile("/etc/group"), files.group);
}

} // namespace
