// The share record and the small rules of its section form: the record
// builder's checks and block layout, the share-name rule, the two-way
// mapping of the default access, de-duplication of user lists, section
// headers and kinds, and the status a name starts with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "fixture.h"
#include "fixture_share.h"
#include "qlib_err.h"
#include "qorv_share.h"
#include "share_records.h"

namespace
{

// Builds a template that passes the allocator's checks: only name and path set, read-only type,
// browseable and a 32-byte key. Each test then overrides fields. The template only points at the
// caller's strings, so those must outlive it.
QORVSHARE Template(const char *szName, const char *szPath)
{
    QORVSHARE t = {};
    t.szName = const_cast<char *>(szName);
    t.szPath = const_cast<char *>(szPath);
    t.fType = QORV_SHARE_FTYPE_RO;
    t.fBrowseable = 1;
    t.cbEncKey = 32;
    return t;
}

// The allocator is expected to copy the template into one block. The fixed struct comes first,
// then the non-empty strings stacked downward from the block's end: name, comment, path, then
// write list. Empty and null strings take no bytes of their own.
TEST(ShareRecord, OneBlockWithTheStringsPackedFromItsEnd)
{
    QORVSHARE t = Template("public", "/volume1/public");
    t.szComment = const_cast<char *>("Everyone's files");
    t.szInvalidUsers = const_cast<char *>("");
    t.szWriteList = const_cast<char *>("admin,@sales");
    t.szReadList = nullptr;
    t.status = 0x123;
    // These size fields hold values that cannot be right, so the checks below show the allocator
    // writes its own sizes rather than copying the template's.
    t.cbAlloc = 7;
    t.cbUsed = 9;
    Record r;
    r.p = QORVShareAlloc(&t);
    ASSERT_NE(r.p, nullptr) << std::hex << QLIBCErrGet();
    const char *pBase = reinterpret_cast<const char *>(r.p);
    // Worked size: sizeof(QORVSHARE) + 7 for "public" + 17 for "Everyone's files" + 16 for
    // "/volume1/public" + 13 for "admin,@sales", each with its NUL. The empty invalid-users list
    // and the null read list add nothing.
    const size_t cbExpected = sizeof(QORVSHARE) + strlen("public") + 1 + strlen("Everyone's files") + 1 +
                              strlen("/volume1/public") + 1 + strlen("admin,@sales") + 1;
    EXPECT_EQ(r.p->cbAlloc, static_cast<int32_t>(cbExpected)) << "cbAlloc is the new block's size";
    EXPECT_EQ(r.p->cbUsed, static_cast<int32_t>(cbExpected));
    EXPECT_EQ(r.p->szName, pBase + cbExpected - 7) << "the name occupies the last bytes";
    EXPECT_EQ(r.p->szComment + strlen(r.p->szComment) + 1, r.p->szName) << "the comment lies right below the name";
    EXPECT_EQ(r.p->szPath + strlen(r.p->szPath) + 1, r.p->szComment);
    EXPECT_EQ(r.p->szWriteList + strlen(r.p->szWriteList) + 1, r.p->szPath)
        << "an empty invalid-users list takes no room";
    EXPECT_EQ(r.p->szWriteList, pBase + sizeof(QORVSHARE)) << "the last list sits right after the fields";
    // The block's last byte is the name's terminating NUL, so the empty invalid-users list and the
    // null read list both point at it instead of taking a byte each.
    EXPECT_EQ(r.p->szInvalidUsers, pBase + cbExpected - 1) << "an empty string is the block's last byte";
    EXPECT_EQ(r.p->szReadList, pBase + cbExpected - 1);
    EXPECT_STREQ(r.p->szWriteList, "admin,@sales");
    EXPECT_EQ(r.p->status, 0x123u) << "status is copied unchecked";
}

TEST(ShareRecord, RefusedTemplates)
{
    struct Case {
        const char *what;
        const char *name;
        const char *path;
        const char *comment;
        const char *list;
        int fType;
        int code;
    } cases[] = {
        {"no name", nullptr, "/volume1/x", "", "", 1, ERR_BAD_PARAMETER},
        {"no path", "x", nullptr, "", "", 1, ERR_BAD_PARAMETER},
        {"negative fType", "x", "/volume1/x", "", "", -1, ERR_BAD_PARAMETER},
        {"bad name", "a/b", "/volume1/x", "", "", 1, ERR_BAD_SHARE_NAME},
        {"relative path", "x", "volume1/x", "", "", 1, ERR_PATH_NOT_ALLOWED},
        {"empty path", "x", "", "", "", 1, ERR_PATH_NOT_ALLOWED},
        // Written into the configuration, these would add a share of "/".
        {"line feed in a comment", "x", "/volume1/x", "x\n[r]\n\tpath=/\n#", "", 1, ERR_BAD_PARAMETER},
        {"carriage return in a comment", "x", "/volume1/x", "x\r[r]", "", 1, ERR_BAD_PARAMETER},
        {"line feed in a path", "x", "/volume1/x\n[r]\n\tpath=/", "", "", 1, ERR_BAD_PARAMETER},
        {"line feed in a list", "x", "/volume1/x", "", "bob\n[r]", 1, ERR_BAD_PARAMETER},
        {"escape character in a list", "x", "/volume1/x", "", "bob\x1b", 1, ERR_BAD_PARAMETER},
        {"delete character in a comment", "x", "/volume1/x", "a\x7f", "", 1, ERR_BAD_PARAMETER},
    };
    // Control characters are tried in the comment, the path and the read list. Only the tab,
    // checked after the loop, is accepted.
    for (const Case &c : cases) {
        QORVShareFree(nullptr);
        QORVSHARE t = Template(c.name, c.path);
        t.szComment = const_cast<char *>(c.comment);
        t.szReadList = const_cast<char *>(c.list);
        t.fType = c.fType;
        // The error code is cleared before each attempt, so a code left by the previous case
        // cannot satisfy the check.
        QLIBCErrSet(0, nullptr, 0);
        PQORVSHARE p = QORVShareAlloc(&t);
        EXPECT_EQ(p, nullptr) << c.what;
        EXPECT_EQ(QLIBCErrGet(), c.code) << c.what;
        QORVShareFree(p);
    }
    // A null template is refused as well; its error code is not checked here.
    EXPECT_EQ(QORVShareAlloc(nullptr), nullptr);
    QORVSHARE t = Template("x", "/volume1/x");
    t.szComment = const_cast<char *>("a\tb");
    Record r;
    r.p = QORVShareAlloc(&t);
    EXPECT_NE(r.p, nullptr) << "a tab stays on its line and is kept";
}

// BlQLIBIsShareName returns 1 or 0. A name must be 1 to 32 characters counted as UTF-8 code
// points, not bytes. It must not start with '-' or a blank, or end with a blank. It must hold none
// of '/', ']', '=', '@' or tab. Bytes that are not valid UTF-8 fail.
TEST(ShareRecord, NameRule)
{
    // Thirty-two three-byte characters make 96 bytes but only 32 characters. A byte count would
    // pass the limit where a character count stays at it.
    const std::string thirtyTwoKana = [] {
        std::string s;
        for (int i = 0; i < 32; ++i) {
            s += "\xe3\x81\x82"; // HIRAGANA LETTER A
        }
        return s;
    }();
    struct Case {
        std::string name;
        int valid;
    } cases[] = {
        {"public", 1},
        {"My Share_1.2-3", 1},
        {std::string(32, 'a'), 1},
        {std::string(33, 'a'), 0},
        {thirtyTwoKana, 1},
        {thirtyTwoKana + "a", 0},
        {"\xc3\xa9t\xc3\xa9", 1},
        {"", 0},
        {"-x", 0},
        {" x", 0},
        {"x ", 0},
        {"a/b", 0},
        {"a]b", 0},
        {"a=b", 0},
        {"a@b", 0},
        {"a\tb", 0},
        {"\xff\xfe", 0}, // not UTF-8: no characters to count
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BlQLIBIsShareName(c.name.c_str()), c.valid) << "[" << c.name << "]";
    }
    EXPECT_EQ(BlQLIBIsShareName(nullptr), 0);
}

// The pair ("guest ok", "writeable") maps to a type: yes/yes gives 2, yes/no gives 1 and no/no
// gives 4. Any other pair, including a capitalised "Yes", gives -1 with code 0x8000. A null value
// gives ERR_BAD_PARAMETER.
TEST(ShareRecord, DefaultAccessBothWays)
{
    struct Get {
        const char *guest;
        const char *write;
        int fType;
        int code;
    } gets[] = {
        {"yes", "yes", 2, 0},      {"yes", "no", 1, 0},        {"no", "no", 4, 0},
        {"no", "yes", -1, 0x8000}, {"Yes", "yes", -1, 0x8000}, {nullptr, "yes", -1, ERR_BAD_PARAMETER},
    };
    for (const Get &g : gets) {
        QLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(ShareFTypeGetFromConf(g.guest, g.write), g.fType) << (g.guest ? g.guest : "NULL") << "/" << g.write;
        if (g.code) {
            EXPECT_EQ(QLIBCErrGet(), g.code);
        }
    }
    // The reverse mapping writes "yes"/"no" into the caller's buffers: 4 and 6 give no/no, 2 and 3
    // give yes/yes, and 1 gives yes/no. So a round trip is not one-to-one: 6 comes back as 4, and
    // 3 comes back as 2. Type 8 fails with 0xB600 and type 0 with ERR_BAD_PARAMETER.
    struct Set {
        int fType;
        int ret;
        const char *guest;
        const char *write;
        int code;
    } sets[] = {
        {4, 0, "no", "no", 0},
        {6, 0, "no", "no", 0},
        {2, 0, "yes", "yes", 0},
        {3, 0, "yes", "yes", 0},
        {1, 0, "yes", "no", 0},
        {8, -1, "", "", 0xB600},
        {0, -1, "", "", ERR_BAD_PARAMETER},
    };
    for (const Set &s : sets) {
        // Four bytes hold "yes" and its NUL, the longest value written.
        char szGuest[4] = "";
        char szWrite[4] = "";
        QLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(ShareFTypeSetToConf(s.fType, szGuest, szWrite, sizeof(szGuest), sizeof(szWrite)), s.ret) << s.fType;
        if (s.ret == 0) {
            EXPECT_STREQ(szGuest, s.guest) << s.fType;
            EXPECT_STREQ(szWrite, s.write) << s.fType;
        } else {
            EXPECT_EQ(QLIBCErrGet(), s.code) << s.fType;
        }
    }
    // A three-byte guest buffer cannot hold "yes" plus its NUL, so type 1, whose guest value is
    // "yes", is refused instead of cut.
    char szSmall[3];
    char szWrite[4];
    EXPECT_EQ(ShareFTypeSetToConf(1, szSmall, szWrite, sizeof(szSmall), sizeof(szWrite)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

// RemoveSameUsers edits a comma list in place. It keeps each name once, comparing with case, and
// drops empty items. It returns 1 for non-empty text (even ",,"), 0 for an empty string, and -1
// with ERR_BAD_PARAMETER for null.
TEST(ShareRecord, RemoveSameUsersNamesEachOnce)
{
    char szList[] = "bob,,admin,bob,@sales,admin,";
    EXPECT_EQ(RemoveSameUsers(szList), 1);
    EXPECT_EQ(Items(szList), (std::set<std::string>{"bob", "admin", "@sales"}));
    // The result is 16 bytes, three names and two commas, so no empty item or trailing comma is
    // left.
    EXPECT_EQ(strlen(szList), strlen("bob,admin,@sales"));
    char szCase[] = "Bob,bob";
    EXPECT_EQ(RemoveSameUsers(szCase), 1);
    EXPECT_EQ(Items(szCase), (std::set<std::string>{"Bob", "bob"})) << "names compare with their case";
    for (const char *one : {"admin", ",admin,,admin,", "@sales,@sales"}) {
        std::string text = one;
        EXPECT_EQ(RemoveSameUsers(text.data()), 1) << one;
        EXPECT_EQ(Items(text.c_str()).size(), 1u) << one;
        EXPECT_EQ(text.c_str(), std::string(one[0] == '@' ? "@sales" : "admin")) << one;
    }
    char szCommas[] = ",,";
    EXPECT_EQ(RemoveSameUsers(szCommas), 1);
    EXPECT_STREQ(szCommas, "");
    char szEmpty[] = "";
    EXPECT_EQ(RemoveSameUsers(szEmpty), 0);
    EXPECT_STREQ(szEmpty, "");
    EXPECT_EQ(RemoveSameUsers(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

// The section name is what lies between a '[' and the last ']', so "[a]b]" keeps its inner ']'.
// Blanks after the closing bracket are ignored. A missing bracket on either side is tolerated, so
// a bare word is its own name.
TEST(ShareRecord, SectionHeadersAndKinds)
{
    struct Case {
        const char *line;
        int ret;
        const char *name;
    } cases[] = {
        {"[public]", 0, "public"}, {"[public] \t", 0, "public"}, {"[a]b]", 0, "a]b"},
        {"x[y]", 0, "y"},          {"[open", 0, "open"},         {"plain", 0, "plain"},
    };
    for (const Case &c : cases) {
        char szName[64] = "?";
        EXPECT_EQ(QORVShareParseSectionName(c.line, szName, sizeof(szName)), c.ret) << c.line;
        EXPECT_STREQ(szName, c.name) << c.line;
    }
    // "[public]" needs 7 bytes for the name and its NUL. A 4-byte buffer makes the call fail with
    // ERR_BUFFER_SIZE instead of returning "pub".
    char szSmall[4];
    EXPECT_EQ(QORVShareParseSectionName("[public]", szSmall, sizeof(szSmall)), -1) << "never cut into another name";
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_EQ(QORVShareParseSectionName(nullptr, szSmall, sizeof(szSmall)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);

    // The section kind is 1 for global, home and printers in any case, and 0 for any other name,
    // including the empty one and near misses such as "homes", "printer" and "global2". Null gives
    // -1.
    struct Kind {
        const char *name;
        int kind;
    } kinds[] = {
        {"global", 1},  {"GLOBAL", 1},  {"Home", 1}, {"printers", 1}, {"homes", 0},
        {"printer", 0}, {"global2", 0}, {"", 0},     {"public", 0},
    };
    for (const Kind &k : kinds) {
        EXPECT_EQ(QORVShareSectionTypeGet(k.name), k.kind) << k.name;
    }
    EXPECT_EQ(QORVShareSectionTypeGet(nullptr), -1);
}

// The starting status depends on the unit's support settings. With photo support on and web off,
// "photo" and "homes" in any case get 0x30, "video" and "music" get 0x20, and "web", "public" and
// "photos" get 0.
TEST(ShareRecord, StatusANameStartsWith)
{
    fixture::LayOutShareUnit("", {{"supportphoto", "yes"}, {"supportweb", "no"}});
    struct Case {
        const char *name;
        uint32_t status;
    } cases[] = {
        {"photo", 0x30}, {"Photo", 0x30}, {"video", 0x20}, // media service not supported
        {"music", 0x20}, {"homes", 0x30}, {"HOMES", 0x30}, {"web", 0}, {"public", 0}, {"photos", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QORVShareDefaultStatusGet(c.name), c.status) << c.name;
    }
}

} // namespace
