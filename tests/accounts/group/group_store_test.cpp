// One group in the database: existence, the walk by kind with the
// system-group rule, storing (new, changed, renamed), deleting, free gids,
// the system groups that stay, and the way back when a write fails.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bdb_fault.h"
#include "bdb_helpers.h"
#include "fixture.h"
#include "fixture_accounts.h"
#include "fixture_groups.h"
#include "group_records.h"
#include "qlib_err.h"
#include "qorv_group.h"

namespace
{

using Records = std::vector<std::pair<std::string, std::string>>;

using fixture::Key;

// Formats a gid as 16 zero-padded digits, so 65536 becomes "0000000000065536". With its terminator
// that is 17 bytes, the length the tests pass to QLIBCBdbSet.
std::string GidKey(unsigned gid)
{
    char sz[32];
    snprintf(sz, sizeof(sz), "%016u", gid);
    return sz;
}

// The appliance runs samba, is bound to a directory and uses domain security, and two files add
// two domain groups and one directory group. The database is opened at the end of SetUp and closed
// in TearDown.
class GroupStore : public testing::Test
{
  protected:
    void SetUp() override
    {
        fixture::Appliance a;
        a.info = {{"codepage", "enu"}, {"runsamba", "yes"}, {"ldapbinded", "yes"}};
        fixture::LayOut(a);
        fixture::WriteFile("/usr/qorv/etc/smb.conf", "[global]\n\tworkgroup = CORP\n\tsecurity = domain\n");
        fixture::WriteFile("/usr/qorv/etc/private/domain_group", "CORP\\staff:1\nCORP\\domain users:2\n");
        fixture::WriteFile("/usr/qorv/etc/private/ldap_group", "team@example.com:3\n");
        fixture::LayOutAccounts(fixture::DefaultAccountFiles());
        fixture::LayOutGroups(fixture::DefaultGroupFiles());
        Open();
    }
    void TearDown() override { Close(); }
    void Open()
    {
        db = QORVGroupDBOpen();
        ASSERT_NE(db, nullptr) << "the group database does not open: 0x" << std::hex << QLIBCErrGet();
    }
    void Close()
    {
        // db is nulled after closing, so a second Close, such as TearDown after a test's own
        // Close, does nothing.
        if (db) {
            EXPECT_EQ(QORVGroupDBClose(db), 0);
            db = nullptr;
        }
    }
    // The value of a text record, "" when absent.
    std::string Text(PQLIBBDB pPart, const std::string &key)
    {
        std::string value = bdbtest::Get(pPart, Key(key));
        // bdbtest::Get reports a missing record as text beginning "<error", which maps to "".
        // Otherwise the value is cut at its first NUL.
        if (value.rfind("<error", 0) == 0) {
            return "";
        }
        return value.substr(0, value.find('\0'));
    }
    // Every record of every part, as the files hold them once closed.
    std::vector<Records> Everything()
    {
        // Closes first so the part files are read as closed files hold them, then reopens. db is a
        // new handle afterwards.
        Close();
        std::vector<Records> all;
        for (const char *suffix : kGroupDbSuffixes) {
            all.push_back(fixture::GroupDbRecords(suffix));
        }
        Open();
        return all;
    }
    // The names of the gid records of a gid.
    std::vector<std::string> GidOwners(unsigned gid)
    {
        std::vector<std::string> owners;
        // Reads the id part file directly, so callers close the database around it. One gid key
        // can have several records, one per group that holds the gid.
        for (const auto &[key, value] : fixture::GroupDbRecords(".id.2668")) {
            if (key == Key(GidKey(gid))) {
                owners.push_back(value.substr(0, value.find('\0')));
            }
        }
        return owners;
    }
    std::vector<std::string> Walk(int iMask, int blIncludeSystem)
    {
        // Reopening makes the cursor start from the first record. The same GroupPtr is refilled on
        // each step, and the walk must end with ERR_DB_END rather than any other error.
        Close();
        Open();
        std::vector<std::string> names;
        GroupPtr g;
        while (QORVGroupDBGetByCursor(db, &g.p, iMask, blIncludeSystem) == 0) {
            names.push_back(g.p->szName);
        }
        EXPECT_EQ(QLIBCErrGet(), ERR_DB_END);
        return names;
    }
    int Store(const char *szOldKey, const char *name, gid_t gid, std::vector<const char *> members = {})
    {
        members.push_back(nullptr);
        GroupPtr g;
        EXPECT_EQ(QORVGroupAlloc2(&g.p, name, gid, members.data()), 0);
        // The old key is passed with its length, or 0 with a null key for a new group.
        return QORVGroupDBSet(db, szOldKey, szOldKey ? static_cast<int>(strlen(szOldKey)) : 0, g.p);
    }

    PQORVGROUPDB db = nullptr;
};

} // namespace

TEST_F(GroupStore, CheckExistsGivesTheStoredName)
{
    char sz[16];
    // "SALES" finds the group and writes the stored spelling. A 5-byte buffer cannot hold "sales"
    // with its terminator, so the call returns 0 without setting a code. A null buffer with a
    // non-zero size is ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVGroupDBCheckExists(db, "SALES", 5, sz, sizeof(sz)), 1);
    EXPECT_STREQ(sz, "sales");
    EXPECT_EQ(QORVGroupDBCheckExists(db, "SALES", 5, nullptr, 0), 1);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVGroupDBCheckExists(db, "NONE", 4, sz, sizeof(sz)), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SUCH_GROUP);
    QLIBCErrSetCode(0);
    char small[5];
    EXPECT_EQ(QORVGroupDBCheckExists(db, "SALES", 5, small, sizeof(small)), 0) << "the name does not fit";
    EXPECT_EQ(QLIBCErrGet(), 0);
    EXPECT_EQ(QORVGroupDBCheckExists(db, "SALES", 5, nullptr, 4), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

// The masks shown are 1 for local, 2 for domain and 8 for directory; 11 is 1|2|8 and 10 is 2|8.
// blSystem adds root and smmsp. Each list is ordered by upper-cased name, which puts
// "administrators" before "CORP\\..." and both before "dev".
TEST_F(GroupStore, WalkByKindAndSystemGroups)
{
    const struct {
        int mask;
        int blSystem;
        std::vector<std::string> names;
    } cases[] = {
        {1, 0, {"administrators", "dev", "kept", "sales", "users"}},
        {1, 1, {"administrators", "dev", "kept", "root", "sales", "smmsp", "users"}},
        {2, 0, {"CORP\\domain users", "CORP\\staff"}},
        {8, 0, {"team@example.com"}},
        {11,
         0,
         {"administrators", "CORP\\domain users", "CORP\\staff", "dev", "kept", "sales", "team@example.com", "users"}},
        {10, 0, {"CORP\\domain users", "CORP\\staff", "team@example.com"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Walk(c.mask, c.blSystem), c.names) << "mask " << c.mask << " system " << c.blSystem;
    }
}

TEST_F(GroupStore, SystemRuleGoesByExactNames)
{
    // "Users" is not "users"; "ADMINISTRATORS" is "administrators".
    fixture::GroupFiles f = fixture::DefaultGroupFiles();
    f.group = "#$_@GID__INDEX@_$65536$\nUsers:x:100:\nADMINISTRATORS:x:101:\nsys:x:1000:\ng:x:-1:\n"
              "sales:x:65536:\n";
    // The database is closed before the files are replaced and reopened after, so it reads the new
    // group file.
    Close();
    fixture::LayOutGroups(f);
    Open();
    // Users (100) and sys (1000) are left out of the walk, while ADMINISTRATORS (101) and g (-1)
    // are listed.
    EXPECT_EQ(Walk(1, 0), (std::vector<std::string>{"ADMINISTRATORS", "g", "sales"}));
}

TEST_F(GroupStore, NewGroupGetsItsRecords)
{
    // Members are written as stored ("BOB" becomes "bob"), and carol and nobody are dropped. Three
    // records follow: the line under the upper-cased name, the upper-cased name under the gid key,
    // and an empty description.
    ASSERT_EQ(Store(nullptr, "qa", 70000, {"BOB", "carol", "nobody", "admin"}), 0) << std::hex << QLIBCErrGet();
    EXPECT_EQ(Text(db->pGRPName, "QA"), "qa:x:70000:bob,admin");
    EXPECT_EQ(Text(db->pGRPGID, GidKey(70000)), "QA");
    EXPECT_EQ(Text(db->pGRPDesc, "QA"), "");
}

TEST_F(GroupStore, RenameCarriesTheDescription)
{
    // The rename deletes the name and description records of SALES. The description moves to
    // VERTRIEB with its leading name rewritten, and the gid record now names only VERTRIEB.
    ASSERT_EQ(Store("SALES", "Vertrieb", 65536, {"alice"}), 0) << std::hex << QLIBCErrGet();
    EXPECT_EQ(Text(db->pGRPName, "SALES"), "");
    EXPECT_EQ(Text(db->pGRPDesc, "SALES"), "");
    EXPECT_EQ(Text(db->pGRPName, "VERTRIEB"), "Vertrieb:x:65536:alice");
    EXPECT_EQ(Text(db->pGRPDesc, "VERTRIEB"), "Vertrieb:The sales team: EMEA");
    Close();
    EXPECT_EQ(GidOwners(65536), std::vector<std::string>{"VERTRIEB"});
    Open();
}

TEST_F(GroupStore, SystemGroupsChangeInPlaceOnly)
{
    std::vector<Records> before = Everything();
    // administrators keeps its name: its line changes, its gid record stays.
    ASSERT_EQ(Store("ADMINISTRATORS", "administrators", 101, {"admin"}), 0);
    EXPECT_EQ(Text(db->pGRPName, "ADMINISTRATORS"), "administrators:x:101:admin");
    EXPECT_EQ(Text(db->pGRPDesc, "ADMINISTRATORS"), "administrators:System default admin group");
    Close();
    EXPECT_EQ(GidOwners(101), std::vector<std::string>{"ADMINISTRATORS"});
    Open();

    before = Everything();
    QLIBCErrSetCode(0);
    // Renaming a system group, or storing over users, fails with ERR_SYSTEM_GROUP and leaves every
    // record of every part unchanged.
    EXPECT_EQ(Store("ADMINISTRATORS", "admins", 101), -1) << "a system group keeps its name";
    EXPECT_EQ(QLIBCErrGet(), ERR_SYSTEM_GROUP);
    QLIBCErrSetCode(0);
    EXPECT_EQ(Store("USERS", "users", 100), -1) << "users is never stored over";
    EXPECT_EQ(QLIBCErrGet(), ERR_SYSTEM_GROUP);
    EXPECT_EQ(Everything(), before);
}

TEST_F(GroupStore, RefusedNames)
{
    QLIBCErrSetCode(0);
    EXPECT_EQ(Store(nullptr, "-bad", 70000), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_GROUP_NAME);
    QLIBCErrSetCode(0);
    GroupPtr g;
    const char *none[] = {nullptr};
    // QORVGroupAlloc2 accepts a domain-form name, but QORVGroupDBSet then refuses it with
    // ERR_BAD_GROUP_NAME.
    ASSERT_EQ(QORVGroupAlloc2(&g.p, "CORP\\x", 70000, none), 0);
    EXPECT_EQ(QORVGroupDBSet(db, nullptr, 0, g.p), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_GROUP_NAME) << "a backslash is outside the name rule";
}

TEST_F(GroupStore, DeleteRemovesEveryRecord)
{
    // Deleting removes the name, description and gid records. A second delete fails with
    // ERR_NO_SUCH_GROUP.
    ASSERT_EQ(QORVGroupDBDelete(db, "SALES", 5), 0);
    EXPECT_EQ(Text(db->pGRPName, "SALES"), "");
    EXPECT_EQ(Text(db->pGRPDesc, "SALES"), "");
    EXPECT_EQ(Text(db->pGRPGID, GidKey(65536)), "");
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVGroupDBDelete(db, "SALES", 5), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SUCH_GROUP);
    // These keys are refused with ERR_SYSTEM_GROUP, while KEPT at gid 102 can be deleted. A domain
    // group fails with -1 but sets no code.
    for (const char *key : {"ADMINISTRATORS", "USERS", "ROOT"}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVGroupDBDelete(db, key, static_cast<int>(strlen(key))), -1) << key;
        EXPECT_EQ(QLIBCErrGet(), ERR_SYSTEM_GROUP) << key;
    }
    EXPECT_EQ(QORVGroupDBDelete(db, "KEPT", 4), 0) << "gid 102 may go";
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVGroupDBDelete(db, "CORP\\STAFF", 10), -1);
    EXPECT_EQ(QLIBCErrGet(), 0) << "a domain group is refused without a code";
}

TEST_F(GroupStore, DeleteLeavesAnotherGroupOfTheSameGid)
{
    // A second group stored at gid 65536 adds its own gid record under the same key. Deleting TWIN
    // removes only that record.
    ASSERT_EQ(Store(nullptr, "twin", 65536), 0);
    Close();
    ASSERT_EQ(GidOwners(65536), (std::vector<std::string>{"SALES", "TWIN"}));
    Open();
    ASSERT_EQ(QORVGroupDBDelete(db, "TWIN", 4), 0);
    Close();
    EXPECT_EQ(GidOwners(65536), std::vector<std::string>{"SALES"}) << "sales is still written by the next dump";
    Open();
}

TEST_F(GroupStore, FreeGidTable)
{
    const struct {
        const char *index; // the "#CURRENT_GID" stored, or null: none
        unsigned expected;
    } cases[] = {
        {"65537", 65538}, {"95536", 65538}, {"65535", 65538}, {"70000", 70001}, {"200000", 65538}, {nullptr, 65538},
    };
    for (const auto &c : cases) {
        if (c.index) {
            int32_t value = atoi(c.index);
            // #CURRENT_GID is a 4-byte int32 in the gid part, with a key length of 12 (no
            // terminator). A stored 65537 gives 65538 and 70000 gives 70001. The out-of-range
            // values 95536, 65535 and 200000, and an absent record, all give 65538.
            ASSERT_EQ(QLIBCBdbSet(db->pGRPGID, "#CURRENT_GID", 12, &value, sizeof(value)), 0);
        } else {
            ASSERT_EQ(QLIBCBdbDelete(db->pGRPGID, "#CURRENT_GID", 12), 0);
        }
        gid_t gid = 0;
        ASSERT_EQ(QORVGroupGetFreeGid(db, &gid), 0) << (c.index ? c.index : "none");
        EXPECT_EQ(gid, c.expected) << (c.index ? c.index : "none");
    }
}

TEST_F(GroupStore, FreeGidWrapsAndRunsOut)
{
    int32_t value = 95535;
    // A stored 95535 gives 95536. Once 95536 has a record, the search restarts, and 65538 is the
    // first id found free.
    ASSERT_EQ(QLIBCBdbSet(db->pGRPGID, "#CURRENT_GID", 12, &value, sizeof(value)), 0);
    gid_t gid = 0;
    ASSERT_EQ(QORVGroupGetFreeGid(db, &gid), 0);
    EXPECT_EQ(gid, 95536u);
    ASSERT_EQ(QLIBCBdbSet(db->pGRPGID, GidKey(95536).c_str(), 17, "LAST", 5), 0);
    ASSERT_EQ(QORVGroupGetFreeGid(db, &gid), 0);
    EXPECT_EQ(gid, 65538u) << "after 95536 the search goes on at 65536";

    // Fills every id from 65538 to 95535. With 95536 already taken, no id is left, and the call
    // fails with ERR_NO_FREE_GID.
    for (unsigned g = 65538; g < 95536; ++g) {
        ASSERT_EQ(QLIBCBdbSet(db->pGRPGID, GidKey(g).c_str(), 17, "FULL", 5), 0);
    }
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVGroupGetFreeGid(db, &gid), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_FREE_GID);
}

TEST_F(GroupStore, FreeGidIsOnlyAnAbsentRecord)
{
    // One read of 65538's record fails with EIO. The search does not treat that id as free: it
    // fails with a code set, and the fault is hit exactly once.
    bdbtest::Fault fault(db->pGRPGID, bdbtest::Fault::Get, EIO, 1, Key(GidKey(65538)));
    gid_t gid = 0;
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVGroupGetFreeGid(db, &gid), -1);
    EXPECT_NE(QLIBCErrGet(), 0);
    EXPECT_EQ(fault.Hits(), 1u);
}

TEST_F(GroupStore, FailedWriteAfterTheDeletePutsTheOldGroupBack)
{
    std::vector<Records> before = Everything();
    const struct {
        PQLIBBDB QORVGROUPDB::*part;
        const char *key;
    } faults[] = {
        {&QORVGROUPDB::pGRPName, "VERTRIEB"},
        {&QORVGROUPDB::pGRPGID, nullptr},
        {&QORVGROUPDB::pGRPDesc, "VERTRIEB"},
    };
    for (const auto &f : faults) {
        // The gid part is keyed by the gid; the other two parts by the new upper-cased name.
        std::string key = f.key ? Key(f.key) : Key(GidKey(65536));
        // The old group's records are deleted by then: only the way back
        // keeps it in the database and in the next dump.
        bdbtest::Fault fault(db->*f.part, bdbtest::Fault::Put, EIO, 1, key, 1);
        QLIBCErrSetCode(0);
        // Each pass renames sales to Vertrieb while one write fails. The call returns -1 with a
        // code set, and after the fault is disarmed every part matches the snapshot taken before.
        EXPECT_EQ(Store("SALES", "Vertrieb", 65536, {"alice"}), -1);
        EXPECT_EQ(fault.Hits(), 1u) << key;
        EXPECT_NE(QLIBCErrGet(), 0);
        fault.Disarm();
        EXPECT_EQ(Everything(), before) << "sales is whole again after a failed write of " << key;
    }
}

TEST_F(GroupStore, FailedDeleteHalfWayPutsTheOldGroupBack)
{
    std::vector<Records> before = Everything();
    {
        // The delete of the old description fails partway through the rename. The block ends the
        // fault before Everything closes and reopens the database, and all records must match the
        // snapshot.
        bdbtest::Fault fault(db->pGRPDesc, bdbtest::Fault::Del, EIO, 1, Key("SALES"));
        EXPECT_EQ(Store("SALES", "Vertrieb", 65536), -1);
        EXPECT_EQ(fault.Hits(), 1u);
    }
    EXPECT_EQ(Everything(), before);
}
