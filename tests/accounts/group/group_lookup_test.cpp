// Group lookups: one group by name in any case, its id, its valid members
// ("users" stands for every local user), and the count of local
// administrators who can still log in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_accountdb.h"
#include "fixture_accounts.h"
#include "fixture_groups.h"
#include "qlib_err.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_group.h"

namespace
{

// Fixture for the lookup tests. Its SetUp lays out the default accounts, and the expected values
// below come from that layout: sales at gid 65536 and administrators at 101.
class GroupLookup : public testing::Test
{
  protected:
    // gtest runs SetUp before each TEST_F, so every test begins by laying out the default accounts
    // again, even when an earlier test rewrote the group file with LayOutGroups.
    void SetUp() override { fixture::LayOutDefaultAccounts(); }
    // Wraps QORVGroupListMember. It hands in an empty list by address, because the call writes
    // through that pointer. It stores the return code in *pRet and copies each item into a
    // std::string before freeing the list. On failure it still returns whatever items are in the
    // list; the "nosuch" call ignores them.
    static std::vector<std::string> Members(const char *szGroup, int *pRet)
    {
        PQLIBSZLIST psl = QLIBCSzListAlloc(0);
        *pRet = QORVGroupListMember(szGroup, &psl);
        std::vector<std::string> out;
        // nItem is read after the call, so the loop copies exactly what the lookup pushed.
        for (uint32_t i = 0; i < psl->nItem; ++i) {
            out.emplace_back(QLIBCSzListGet(psl, static_cast<int>(i)));
        }
        QLIBCSzListFree(psl);
        return out;
    }
};

// Lookup ignores case: "SALES" finds the record but yields the stored spelling "sales". Each row
// gives the expected return, the stored name, the gid and the error code. Absent names in domain
// form and directory form fail with the same code as a plain unknown name.
TEST_F(GroupLookup, GetsOneGroupInAnyCase)
{
    const struct {
        const char *name;
        int expected;
        const char *stored;
        gid_t gid;
        int err;
    } cases[] = {
        {"sales", 0, "sales", 65536, 0},
        {"SALES", 0, "sales", 65536, 0},
        {"Administrators", 0, "administrators", 101, 0},
        {"nosuch", -1, nullptr, 0, 0x1800},
        {"CORP\\nosuch", -1, nullptr, 0, 0x1800},
        {"team@example.com", -1, nullptr, 0, 0x1800},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PQORVGROUP pGroup = nullptr;
        // Clearing the error first means the code checked below can only have been set by this
        // case's lookup.
        QLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(QORVGroupGet(c.name, &pGroup), c.expected);
        if (c.expected == 0) {
            ASSERT_NE(pGroup, nullptr);
            EXPECT_STREQ(pGroup->szName, c.stored);
            EXPECT_EQ(pGroup->gid, c.gid);
            // For a found group, QORVGroupGetGID must agree with the gid in the record returned by
            // QORVGroupGet.
            gid_t gid = 0;
            EXPECT_EQ(QORVGroupGetGID(c.name, &gid), 0);
            EXPECT_EQ(gid, c.gid);
        } else {
            EXPECT_EQ(QLIBCErrGet(), c.err);
            // Preset to 7 so the test can show that a failed QORVGroupGetGID leaves its output
            // untouched.
            gid_t gid = 7;
            EXPECT_EQ(QORVGroupGetGID(c.name, &gid), -1);
            EXPECT_EQ(gid, 7u);
        }
        // Reached on both branches, so QORVGroupFree is also called with a null pointer after a
        // failed lookup.
        QORVGroupFree(pGroup);
    }
    // A null name and a null output pointer each fail with 0x0D00, a code distinct from the one
    // for an unknown name.
    PQORVGROUP pGroup = nullptr;
    EXPECT_EQ(QORVGroupGet(nullptr, &pGroup), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    EXPECT_EQ(QORVGroupGet("sales", nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

TEST_F(GroupLookup, ListsValidMembers)
{
    // Starts at -2, which none of the calls below returns, so the check after the call shows that
    // Members really stored a result.
    int ret = -2;
    // Members as stored in the user database, "nobody" and unknown users out.
    EXPECT_EQ(Members("sales", &ret), (std::vector<std::string>{"alice", "bob"}));
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(Members("administrators", &ret), (std::vector<std::string>{"admin", "alice"}));
    EXPECT_EQ(Members("dev", &ret), std::vector<std::string>{});
    EXPECT_EQ(ret, 0);
    // "Users" in mixed case still lists every local user. Only membership is checked, not order or
    // size, and "root" must not appear.
    std::vector<std::string> users = Members("Users", &ret);
    EXPECT_EQ(ret, 0);
    for (const char *szUser : {"admin", "alice", "bob"}) {
        EXPECT_NE(std::find(users.begin(), users.end(), szUser), users.end()) << szUser;
    }
    EXPECT_EQ(std::find(users.begin(), users.end(), "root"), users.end());
    // The items are discarded; only the failure and its code matter, the same code
    // GetsOneGroupInAnyCase expects for unknown names.
    Members("nosuch", &ret);
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(QLIBCErrGet(), 0x1800);
}

// With the default members admin and alice, and alice's account expired, only admin is counted.
TEST_F(GroupLookup, CountsLocalAdministratorsWhoCanLogIn)
{
    // alice's account expired on day 20000.
    EXPECT_EQ(QORVGroupTotalValidLocalAdmin(), 1);

    fixture::GroupFiles files = fixture::DefaultGroupFiles();
    files.group += "other:x:65538:\n";
    // The searched text is exactly 32 characters (14 for the name, 7 for ":x:101:", 11 for
    // "admin,alice"), so the replace swaps the whole line body. Adding bob, who can log in, raises
    // the count to 2.
    size_t pos = files.group.find("administrators:x:101:admin,alice");
    files.group.replace(pos, 32, "administrators:x:101:admin,bob,alice");
    fixture::LayOutGroups(files);
    EXPECT_EQ(QORVGroupTotalValidLocalAdmin(), 2);

    // The 21 characters are "administrators:x:101:". With the same name but gid 500, the count
    // drops to 0 and sets 0xB700, so the name alone does not qualify a group.
    files.group.replace(files.group.find("administrators:x:101:"), 21, "administrators:x:500:");
    fixture::LayOutGroups(files);
    // Cleared so 0xB700 can only come from this count.
    QLIBCErrSet(0, nullptr, 0);
    EXPECT_EQ(QORVGroupTotalValidLocalAdmin(), 0);
    EXPECT_EQ(QLIBCErrGet(), 0xB700);

    // Back to the defaults, then the 15 characters "administrators:" become "admins:". The gid
    // stays 101 but the count is 0, so the gid alone does not qualify a group either.
    files = fixture::DefaultGroupFiles();
    files.group.replace(files.group.find("administrators:"), 15, "admins:");
    fixture::LayOutGroups(files);
    EXPECT_EQ(QORVGroupTotalValidLocalAdmin(), 0);
}

// Adds wheel at gid 0 and local500 at gid 500; neither appears in the mask-1 list. Mask 1 returns
// the count of names it lists (5), mask 2 succeeds with none, and masks 0 and 4 are rejected with
// -1.
TEST_F(GroupLookup, EnumeratesByKind)
{
    fixture::GroupFiles files = fixture::DefaultGroupFiles();
    files.group += "wheel:x:0:\nlocal500:x:500:\n";
    fixture::LayOutGroups(files);
    const struct {
        int mask;
        int expected;
        std::vector<std::string> names;
    } cases[] = {
        {1, 5, {"administrators", "dev", "kept", "sales", "users"}},
        {2, 0, {}},
        {0, -1, {}},
        {4, -1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        PQLIBSZLIST psl = QLIBCSzListAlloc(0);
        EXPECT_EQ(QORVGroupEnum(&psl, c.mask), c.expected);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < psl->nItem; ++i) {
            names.emplace_back(QLIBCSzListGet(psl, static_cast<int>(i)));
        }
        // Sorted so the comparison does not depend on the order in which the enumeration returns
        // names.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
        QLIBCSzListFree(psl);
    }
}

// The name service reads the unit's own "/etc/group" and "/etc/passwd".
std::map<std::string, std::string> HashOf(PQLIBSZHASH psh)
{
    // Copies the hash into a sorted std::map, so two hashes compare equal whatever order their
    // keys are enumerated in.
    std::map<std::string, std::string> out;
    PQLIBSZLIST pslKeys = QLIBCSzListAlloc(0);
    // Keys are enumerated into a list first, then each value is fetched by its key.
    QLIBCSzHashEnumKey(psh, &pslKeys);
    for (uint32_t i = 0; i < pslKeys->nItem; ++i) {
        const char *szKey = QLIBCSzListGet(pslKeys, static_cast<int>(i));
        out[szKey] = QLIBCSzHashGetValue(psh, szKey);
    }
    QLIBCSzListFree(pslKeys);
    return out;
}

TEST_F(GroupLookup, NameServiceQueries)
{
    gid_t gid = 0;
    char szPasswd[8] = {};
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    // The list already holds "kept", and Getgrnam appends after it. That gives 5 items, "kept"
    // first and "carol" last, although the filtered member list in ListsValidMembers has only
    // alice and bob.
    QLIBCSzListPush(&psl, "kept");
    // A found group returns 1, not 0. The 8-byte buffer holds "x" and its terminator.
    ASSERT_EQ(QORVGroupInfoGetgrnam("sales", &gid, szPasswd, sizeof(szPasswd), &psl), 1);
    EXPECT_EQ(gid, 65536u);
    EXPECT_STREQ(szPasswd, "x");
    ASSERT_EQ(psl->nItem, 5u);
    EXPECT_STREQ(QLIBCSzListGet(psl, 0), "kept");
    EXPECT_STREQ(QLIBCSzListGet(psl, 4), "carol");
    QLIBCSzListFree(psl);
    // Every output may be null and the call still returns 1.
    EXPECT_EQ(QORVGroupInfoGetgrnam("dev", nullptr, nullptr, 0, nullptr), 1);
    EXPECT_EQ(QORVGroupInfoGetgrnam("nosuch", &gid, nullptr, 0, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x1800);
    EXPECT_EQ(QORVGroupInfoGetgrnam(nullptr, &gid, nullptr, 0, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);

    // keyByName 1 maps each of bob's group names to its gid as text, and upper 1 upper-cases those
    // names. keyByName 0 maps gid to name instead. Bob belongs to users (100) and sales (65536).
    const struct {
        int keyByName, upper;
        std::map<std::string, std::string> expected;
    } cases[] = {
        {1, 1, {{"USERS", "100"}, {"SALES", "65536"}}},
        {1, 0, {{"users", "100"}, {"sales", "65536"}}},
        {0, 0, {{"100", "users"}, {"65536", "sales"}}},
    };
    for (const auto &c : cases) {
        PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
        EXPECT_EQ(QORVGroupInfoGetUserGroupHash("bob", &psh, c.keyByName, c.upper), 0);
        EXPECT_EQ(HashOf(psh), c.expected) << c.keyByName << c.upper;
        QLIBCSzHashFree(psh);
    }
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    // The gid hash maps each gid to itself, for example "65536" to "65536".
    EXPECT_EQ(QORVGroupInfoGetUserGidHash("bob", &psh), 0);
    EXPECT_EQ(HashOf(psh), (std::map<std::string, std::string>{{"100", "100"}, {"65536", "65536"}}));
    // An unknown user fails with 0x1D00, a different code from an unknown group. The same psh is
    // reused through these failures and freed once at the end.
    EXPECT_EQ(QORVGroupInfoGetUserGidHash("nosuch", &psh), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x1D00);
    EXPECT_EQ(QORVGroupInfoGetUserGroupHash("nosuch", &psh, 1, 1), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x1D00);
    // A hash pointer that is null on entry is refused with 0x0D00; the caller must allocate the
    // hash.
    PQLIBSZHASH pshNone = nullptr;
    EXPECT_EQ(QORVGroupInfoGetUserGidHash("bob", &pshNone), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    EXPECT_EQ(QORVGroupInfoGetUserGroupHash(nullptr, &psh, 1, 1), -1);
    QLIBCSzHashFree(psh);
}

// A name or password field larger than the caller's buffer is an error
// (0x0100 and an empty buffer), never a cut copy: a cut name would name
// another group.
TEST_F(GroupLookup, ACopyThatDoesNotFitFails)
{
    // The buffer starts as "old" to show that a failed copy leaves it empty. "sales" needs 6 bytes
    // with its terminator, so a size of 5 fails and 6 succeeds.
    char szName[8] = "old";
    EXPECT_EQ(QORVGroupInfoGetgrgid(65536, szName, 5, nullptr, 0, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_STREQ(szName, "");
    ASSERT_EQ(QORVGroupInfoGetgrgid(65536, szName, 6, nullptr, 0, nullptr), 1);
    EXPECT_STREQ(szName, "sales");

    // One byte holds only a terminator and "x" needs two. The later grgid call fails even though
    // the name fits in 8 bytes, because the password does not fit.
    char szPasswd[2] = "?";
    EXPECT_EQ(QORVGroupInfoGetgrnam("sales", nullptr, szPasswd, 1, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_EQ(QORVGroupInfoGetgrgid(65536, szName, sizeof(szName), szPasswd, 1, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    ASSERT_EQ(QORVGroupInfoGetgrnam("sales", nullptr, szPasswd, sizeof(szPasswd), nullptr), 1);
    EXPECT_STREQ(szPasswd, "x");
}

// Only the first item equal to '@' followed by the old name is replaced: case-sensitive, whole
// item only. A result of 1 hands back a new heap string for the caller to free. A result of 0
// leaves szOut pointing at the input itself, which must not be freed. A non-null szOut on entry is
// refused with 0x0D00.
TEST(ReplaceGrpInString, RenamesTheFirstWholeGroupItem)
{
    const struct {
        const char *list;
        const char *oldGrp;
        const char *newGrp;
        int expected;
        const char *out;
    } cases[] = {
        {"@old", "old", "new", 1, "@new"},
        {"bob,@old,@oldies", "old", "new", 1, "bob,@new,@oldies"},
        {"@old,bob,@old", "old", "longer name", 1, "@longer name,bob,@old"},
        {"@oldies", "old", "new", 0, "@oldies"},
        {"@Old", "old", "new", 0, "@Old"},
        {"@Sales", "Sales", "sales", 1, "@sales"},
        // A directory user whose domain has the group's name is no group item.
        {"ann@old,@old", "old", "new", 1, "ann@old,@new"},
        {"", "old", "new", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        char *szOut = nullptr;
        EXPECT_EQ(ReplaceGrpInString(c.list, &szOut, c.oldGrp, c.newGrp), c.expected);
        ASSERT_NE(szOut, nullptr);
        EXPECT_STREQ(szOut, c.out);
        if (c.expected == 1) {
            free(szOut);
        } else {
            EXPECT_EQ(szOut, c.list);
        }
    }
    char sz[] = "x";
    char *szOut = sz;
    EXPECT_EQ(ReplaceGrpInString("@a", &szOut, "a", "b"), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

} // namespace
