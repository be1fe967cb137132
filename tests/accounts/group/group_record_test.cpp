// The group record: one block refilled in place, the stored line form
// read and written, and the rule a group's name follows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_accounts.h"
#include "group_records.h"
#include "qlib_err.h"
#include "qorv_group.h"

namespace
{

// Walks the member pointer array up to its null terminator.
std::vector<std::string> Members(const QORVGROUP *pGroup)
{
    std::vector<std::string> members;
    for (char **psz = pGroup->rgszMember; *psz; ++psz) {
        members.push_back(*psz);
    }
    return members;
}

// True when p lies within cbAlloc bytes of the record's start, which shows that a text lives
// inside the record's own block.
bool Inside(const void *p, const QORVGROUP *pGroup)
{
    const char *pBegin = reinterpret_cast<const char *>(pGroup);
    return static_cast<const char *>(p) >= pBegin && static_cast<const char *>(p) < pBegin + pGroup->cbAlloc;
}

} // namespace

// QORVGroupAlloc2 drops "" and the exact spelling "nobody" but keeps "Nobody", then packs
// everything into one block.
TEST(GroupRecord, OneBlockWithoutNobodyOrEmptyMembers)
{
    GroupPtr g;
    const char *members[] = {"nobody", "", "bob", "Nobody", nullptr};
    ASSERT_EQ(QORVGroupAlloc2(&g.p, "sales", 70000, members), 0);
    EXPECT_STREQ(g.p->szName, "sales");
    EXPECT_EQ(g.p->gid, 70000u);
    EXPECT_EQ(Members(g.p), (std::vector<std::string>{"bob", "Nobody"})) << "only \"nobody\" exactly is dropped";
    EXPECT_EQ(g.p->iType, QORV_ACCOUNT_LOCAL);
    // Worked size: the header, plus three pointers (bob, Nobody and the null terminator), plus 6 +
    // 4 + 7 text bytes for "sales", "bob" and "Nobody" with their terminators.
    size_t need =
        sizeof(QORVGROUP) + 3 * sizeof(char *) + strlen("sales") + 1 + strlen("bob") + 1 + strlen("Nobody") + 1;
    EXPECT_EQ(g.p->cbAlloc, need);
    // The member pointer array starts right after the header, and every text follows in the same
    // block.
    EXPECT_EQ(static_cast<void *>(g.p->rgszMember), static_cast<void *>(g.p + 1)) << "the pointers follow the header";
    EXPECT_TRUE(Inside(g.p->szName, g.p));
    for (char **psz = g.p->rgszMember; *psz; ++psz) {
        EXPECT_TRUE(Inside(*psz, g.p));
    }
}

// A backslash makes a domain group and an '@' a directory group. "CORP\\a@b" has both and is typed
// domain. A gid of -1 is accepted.
TEST(GroupRecord, KindOfTheName)
{
    const char *none[] = {nullptr};
    const struct {
        const char *name;
        int kind;
    } cases[] = {{"sales", QORV_ACCOUNT_LOCAL},
                 {"CORP\\staff", QORV_ACCOUNT_DOMAIN},
                 {"staff@example.com", QORV_ACCOUNT_DIRECTORY},
                 {"CORP\\a@b", QORV_ACCOUNT_DOMAIN}};
    for (const auto &c : cases) {
        GroupPtr g;
        ASSERT_EQ(QORVGroupAlloc2(&g.p, c.name, static_cast<gid_t>(-1), none), 0);
        EXPECT_EQ(g.p->iType, c.kind) << c.name;
    }
}

// Passing &g.p with an existing record refills that record. If the new content fits, the same
// block is kept and cbAlloc keeps the larger first size.
TEST(GroupRecord, RefillsInPlaceAndGrowsWhenNeeded)
{
    GroupPtr g;
    const char *many[] = {"alice", "bob", "carol", "dave", nullptr};
    ASSERT_EQ(QORVGroupAlloc2(&g.p, "a-long-name", 1, many), 0);
    PQORVGROUP pFirst = g.p;
    size_t cbFirst = g.p->cbAlloc;
    const char *few[] = {"x", nullptr};
    ASSERT_EQ(QORVGroupAlloc2(&g.p, "b", 2, few), 0);
    EXPECT_EQ(g.p, pFirst) << "a block large enough is reused";
    EXPECT_EQ(g.p->cbAlloc, cbFirst);
    EXPECT_STREQ(g.p->szName, "b");
    EXPECT_EQ(Members(g.p), std::vector<std::string>{"x"});

    // Each name is 23 characters plus a terminator, so 50 of them take 1200 text bytes plus 51
    // pointers. That is well over the first block, which held "a-long-name" and four short
    // members, so the record must grow.
    std::vector<std::string> names(50, "member-with-a-long-name");
    std::vector<const char *> ptrs;
    for (const std::string &n : names) {
        ptrs.push_back(n.c_str());
    }
    ptrs.push_back(nullptr);
    ASSERT_EQ(QORVGroupAlloc2(&g.p, "c", 3, ptrs.data()), 0);
    EXPECT_GT(g.p->cbAlloc, cbFirst);
    // g.p may now point to another block; GroupPtr frees whichever one it ends up holding.
    EXPECT_EQ(Members(g.p).size(), 50u);
}

// Texts that lie inside the very block being refilled are refused with ERR_BAD_PARAMETER: the
// record's own name, or one of its member pointers. The record keeps its old name, gid and
// members.
TEST(GroupRecord, RefusesTextsFromTheBlockItRefills)
{
    GroupPtr g;
    const char *members[] = {"alice", "bob", nullptr};
    ASSERT_EQ(QORVGroupAlloc2(&g.p, "sales", 70000, members), 0);
    // The code is cleared before each refusal, so the checked code comes from that call.
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVGroupAlloc2(&g.p, g.p->szName, 1, members), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    const char *own[] = {"carol", nullptr, nullptr};
    own[1] = g.p->rgszMember[1];
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVGroupAlloc2(&g.p, "other", 1, own), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_STREQ(g.p->szName, "sales") << "the record is left intact";
    EXPECT_EQ(g.p->gid, 70000u);
    EXPECT_EQ(Members(g.p), (std::vector<std::string>{"alice", "bob"}));

    QLIBCErrSetCode(0);
    // A null name is refused with ERR_BAD_PARAMETER. A null member array also fails, though its
    // code is not checked.
    EXPECT_EQ(QORVGroupAlloc2(&g.p, nullptr, 1, members), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORVGroupAlloc2(&g.p, "x", 1, nullptr), -1);
}

// A line needs exactly four colon-separated fields. The gid must fit in 32 bits: 4294967295 passes
// and 4294967296 fails. An empty gid reads as 0, and an empty name fails with ERR_BAD_GROUP_NAME
// rather than ERR_BAD_FORMAT.
TEST(GroupLines, UnpackTable)
{
    const struct {
        const char *line;
        int code; // 0: parses
        gid_t gid;
        std::vector<std::string> members;
    } cases[] = {
        {"sales:x:70000:alice,bob", 0, 70000, {"alice", "bob"}},
        {"sales:x:70000", ERR_BAD_FORMAT, 0, {}},             // three fields
        {"sales:x:70000:alice:bob", ERR_BAD_FORMAT, 0, {}},   // five fields
        {"sales:*::", 0, 0, {}},                              // empty id and members
        {"CORP\\staff:x:-1:", 0, static_cast<gid_t>(-1), {}}, // "-1" is every bit set
        {"dev:x:65537:nobody", 0, 65537, {}},                 // "nobody" is no member
        {"dev:x:65537:,,bob,", 0, 65537, {"bob"}},            // empty members
        {"dev:x:4294967295:", 0, 4294967295u, {}},
        {"dev:x:4294967296:", ERR_BAD_FORMAT, 0, {}}, // more than 32 bits
        {"dev:x:99999999999999999999:", ERR_BAD_FORMAT, 0, {}},
        {":x:1:", ERR_BAD_GROUP_NAME, 0, {}},
        {"", ERR_BAD_FORMAT, 0, {}},
    };
    for (const auto &c : cases) {
        GroupPtr g;
        QLIBCErrSetCode(0);
        int ret = QORVGroupDBUnpack(c.line, &g.p);
        if (c.code) {
            EXPECT_EQ(ret, -1) << c.line;
            EXPECT_EQ(QLIBCErrGet(), c.code) << c.line;
            continue;
        }
        ASSERT_EQ(ret, 0) << c.line << ": 0x" << std::hex << QLIBCErrGet();
        EXPECT_EQ(g.p->gid, c.gid) << c.line;
        EXPECT_EQ(Members(g.p), c.members) << c.line;
    }
    // QORVGroupAllocFromLine reports failure as a null return, for a null line or a three-field
    // line alike.
    EXPECT_EQ(QORVGroupAllocFromLine(nullptr), nullptr);
    EXPECT_EQ(QORVGroupAllocFromLine("a:b:c"), nullptr);
    GroupPtr g;
    g.p = QORVGroupAllocFromLine("users:x:100:admin");
    ASSERT_NE(g.p, nullptr);
    EXPECT_STREQ(g.p->szName, "users");
}

// The struct group fields point into the record rather than at copies: gr_name equals szName and
// gr_mem equals rgszMember. The struct is only usable while the record lives, and gr_passwd is
// "x".
TEST(GroupLines, ToUnixGroupPointsAtTheRecord)
{
    GroupPtr g;
    const char *members[] = {"alice", nullptr};
    ASSERT_EQ(QORVGroupAlloc2(&g.p, "sales", 70000, members), 0);
    struct group grp = {};
    ASSERT_EQ(QORVGroupToUnixGroup(g.p, &grp), 0);
    EXPECT_EQ(grp.gr_name, g.p->szName);
    EXPECT_STREQ(grp.gr_passwd, "x");
    EXPECT_EQ(grp.gr_gid, 70000u);
    EXPECT_EQ(grp.gr_mem, g.p->rgszMember);
    EXPECT_EQ(QORVGroupToUnixGroup(nullptr, &grp), -1);
    EXPECT_EQ(QORVGroupToUnixGroup(g.p, nullptr), -1);
}

// The 15-character limit counts characters, not bytes: 15 two-byte characters (30 bytes) pass and
// 16 fail. A leading '-' or space, a trailing space, ':', '!', '\\' and '@' are refused. Inner
// spaces, '.', '_' and '-' are allowed.
TEST(GroupName, Rule)
{
    const struct {
        const char *name;
        int valid;
    } cases[] = {
        {"abcdefghijklmno", 1},  // 15 characters
        {"abcdefghijklmnop", 0}, // 16
        {"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3"
         "\xb6\xc3\xbc",
         1}, // 15 two-byte
        {"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3"
         "\xb6\xc3\xbc\xc3\xa4",
         0},
        {"sales-2", 1},
        {"a.b_c d", 1},
        {"-sales", 0},
        {" sales", 0},
        {"sales ", 0},
        {"", 0},
        {nullptr, 0},
        {"sa:les", 0},
        {"sa!les", 0},
        {"CORP\\staff", 0},
        {"staff@ex", 0},
        {"\xe7\xa0\x94\xe7\x99\xbc", 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QORVGroupNameIsValid(c.name), c.valid) << (c.name ? c.name : "(null)");
    }
}

// SetUp lays out the appliance with codepage "enu" and loads the default account files without
// laying them out. Each test may edit files before calling LayOutAccounts itself.
class GroupPack : public testing::Test
{
  protected:
    void SetUp() override
    {
        fixture::Appliance a;
        a.info = {{"codepage", "enu"}};
        fixture::LayOut(a);
        files = fixture::DefaultAccountFiles();
    }
    fixture::AccountFiles files;
};

// Members are matched to accounts ignoring case ("ALICE" becomes "alice") and written as stored,
// with "Bob" after "bob" kept once. "nobody", "", and "carol", who has no account, are dropped.
// The return counts the terminator: 23 characters plus 1.
TEST_F(GroupPack, MembersAreExistingAccountsAsStored)
{
    fixture::LayOutAccounts(files);
    const char *members[] = {"ALICE", "bob", "nobody", "carol", "Bob", "", nullptr};
    struct group grp = {};
    grp.gr_name = const_cast<char *>("sales");
    grp.gr_gid = 65536;
    grp.gr_mem = const_cast<char **>(members);
    // pBuf and cbBuf are grown by the call and reused across the calls below, then freed once.
    char *pBuf = nullptr;
    size_t cbBuf = 0;
    ASSERT_EQ(QORVGroupDBPackFromUnix(&grp, &pBuf, &cbBuf), static_cast<int>(strlen("sales:x:65536:alice,bob") + 1));
    EXPECT_STREQ(pBuf, "sales:x:65536:alice,bob");

    const char *none[] = {"carol", nullptr};
    grp.gr_mem = const_cast<char **>(none);
    // A gid of -1 is written as "-1". A list whose members all drop out, and a null gr_mem, both
    // give an empty member field.
    grp.gr_gid = static_cast<gid_t>(-1);
    ASSERT_GT(QORVGroupDBPackFromUnix(&grp, &pBuf, &cbBuf), 0);
    EXPECT_STREQ(pBuf, "sales:x:-1:") << "the gid is written signed; no member leaves the field empty";
    grp.gr_mem = nullptr;
    ASSERT_GT(QORVGroupDBPackFromUnix(&grp, &pBuf, &cbBuf), 0);
    EXPECT_STREQ(pBuf, "sales:x:-1:");

    grp.gr_name = const_cast<char *>("");
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVGroupDBPackFromUnix(&grp, &pBuf, &cbBuf), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_GROUP_NAME);
    free(pBuf);
    size_t cbNone = 0;
    char *pNone = nullptr;
    EXPECT_EQ(QORVGroupDBPackFromUnix(nullptr, &pNone, &cbNone), -1);
    // A non-null buffer paired with a size of 0 is refused.
    char sz[8];
    size_t cbZero = 0;
    char *pSz = sz;
    EXPECT_EQ(QORVGroupDBPackFromUnix(&grp, &pSz, &cbZero), -1) << "a buffer without its size";
}

// A newline, a carriage return or a ':' in the name is refused with ERR_BAD_PARAMETER, and pBuf
// stays null.
TEST_F(GroupPack, RefusesANameThatWouldSplitTheLine)
{
    fixture::LayOutAccounts(files);
    const char *members[] = {"alice", nullptr};
    for (const char *name : {"sales\nadministrators:x:101:bob", "sales\r", "sa:les"}) {
        SCOPED_TRACE(name);
        struct group grp = {};
        grp.gr_name = const_cast<char *>(name);
        grp.gr_gid = 65536;
        grp.gr_mem = const_cast<char **>(members);
        char *pBuf = nullptr;
        size_t cbBuf = 0;
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVGroupDBPackFromUnix(&grp, &pBuf, &cbBuf), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
        EXPECT_EQ(pBuf, nullptr) << "nothing written";
        free(pBuf);
    }
}

TEST_F(GroupPack, StoredSpellingsLongerThanTheGivenOnesFit)
{
    // Users named with U+017F (two bytes), which upper-cases to 'S': given
    // as "s1".."s40" they exist, and are written as stored, a byte longer
    // each than the names the line was asked for.
    std::vector<std::string> given;
    // The expected line uses the stored two-byte spellings, so it is 40 bytes longer than the
    // given names would make it. Checking the returned length shows that the output is sized from
    // the stored names.
    std::string expected = "team:x:70000:";
    for (int i = 1; i <= 40; ++i) {
        std::string stored = std::string("\xc5\xbf").append(std::to_string(i));
        // Each user gets a passwd line (uid 2000+i, gid 100) and a shadow line, so it exists when
        // packing looks it up.
        files.passwd += stored + ":x:" + std::to_string(2000 + i) + ":100::/:/bin/sh\n";
        files.shadow += stored + ":*:19000:0:99999:7:::\n";
        given.push_back(std::string("s").append(std::to_string(i)));
        expected += (i > 1 ? "," : "") + stored;
    }
    fixture::LayOutAccounts(files);
    std::vector<const char *> ptrs;
    for (const std::string &n : given) {
        ptrs.push_back(n.c_str());
    }
    ptrs.push_back(nullptr);
    struct group grp = {};
    grp.gr_name = const_cast<char *>("team");
    grp.gr_gid = 70000;
    grp.gr_mem = const_cast<char **>(ptrs.data());
    char *pBuf = nullptr;
    size_t cbBuf = 0;
    ASSERT_EQ(QORVGroupDBPackFromUnix(&grp, &pBuf, &cbBuf), static_cast<int>(expected.size() + 1));
    EXPECT_EQ(std::string(pBuf), expected);
    free(pBuf);
}
