// The user record, the name rule and kinds, the stored line forms and the
// password helpers.
#include <crypt.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_user.h"
#include "user_records.h"

namespace
{

bool InBlock(const QORVUSER *pUser, const char *sz)
{
    const char *pBegin = reinterpret_cast<const char *>(pUser);
    return sz >= pBegin + sizeof(QORVUSER) && sz < pBegin + pUser->cbAlloc;
}

} // namespace

TEST(UserRecord, OneBlockOfExactlyTheNeededSize)
{
    UserPtr u;
    // All six strings go into the same allocation as the record, and the header fields are set
    // from the arguments in the order they are passed.
    ASSERT_EQ(QORVUserAlloc(&u.p, "alice", "$1$salt$hash", 1026, 100, "Alice", "/home/alice", "/bin/sh", 20000, 1,
                            "a@example.com"),
              0);
    EXPECT_STREQ(u.p->szName, "alice");
    EXPECT_STREQ(u.p->szPasswd, "$1$salt$hash");
    EXPECT_EQ(u.p->uid, 1026);
    EXPECT_EQ(u.p->gid, 100);
    EXPECT_STREQ(u.p->szGecos, "Alice");
    EXPECT_STREQ(u.p->szDir, "/home/alice");
    EXPECT_STREQ(u.p->szShell, "/bin/sh");
    EXPECT_EQ(u.p->iExpireDay, 20000);
    EXPECT_EQ(u.p->iChangeLocked, 1);
    EXPECT_STREQ(u.p->szMail, "a@example.com");
    // The kind and the privilege are not arguments: a plain name yields the local kind, and the
    // privilege starts at 0.
    EXPECT_EQ(u.p->iType, QORV_ACCOUNT_LOCAL);
    EXPECT_EQ(u.p->iPrivilege, 0);
    // The expected string area holds the six texts plus one terminator each: 5+12+5+11+7+13
    // characters plus 6 NULs gives 59 bytes after the header, with no slack on top.
    size_t cbStrings = strlen("alice") + strlen("$1$salt$hash") + strlen("Alice") + strlen("/home/alice") +
                       strlen("/bin/sh") + strlen("a@example.com") + 6;
    EXPECT_EQ(u.p->cbAlloc, sizeof(QORVUSER) + cbStrings);
    // InBlock proves the string pointers refer into the block itself rather than to the caller's
    // buffers.
    for (const char *sz : {u.p->szName, u.p->szPasswd, u.p->szGecos, u.p->szDir, u.p->szShell, u.p->szMail}) {
        EXPECT_TRUE(InBlock(u.p, sz)) << "every string lies in the block";
    }
}

TEST(UserRecord, MissingStringsAreEmptyTexts)
{
    UserPtr u;
    // Every string argument except the name is null, and the expire day is -1.
    ASSERT_EQ(QORVUserAlloc(&u.p, "bob", nullptr, 1, 2, nullptr, nullptr, nullptr, -1, 0, nullptr), 0);
    for (const char *sz : {u.p->szPasswd, u.p->szGecos, u.p->szDir, u.p->szShell, u.p->szMail}) {
        ASSERT_NE(sz, nullptr);
        EXPECT_STREQ(sz, "");
        EXPECT_TRUE(InBlock(u.p, sz));
    }
    // Only "bob" and its NUL take space, 4 bytes in all. The five empty strings have no bytes of
    // their own, so each must point at a NUL inside those four bytes.
    EXPECT_EQ(u.p->cbAlloc, sizeof(QORVUSER) + 4);
}

TEST(UserRecord, RefillsInPlaceAndGrowsWhenNeeded)
{
    UserPtr u;
    ASSERT_EQ(
        QORVUserAlloc(&u.p, "a-rather-long-user-name", "pw", 1, 1, "description", nullptr, nullptr, -1, 0, nullptr), 0);
    // The first block is sized for the long name and description; the refill below needs far less.
    PQORVUSER pFirst = u.p;
    uint32_t cbFirst = u.p->cbAlloc;
    // A smaller record fits the existing block, so the pointer stays the same and cbAlloc keeps
    // the larger first size instead of shrinking.
    ASSERT_EQ(QORVUserAlloc(&u.p, "x", nullptr, 2, 2, nullptr, nullptr, nullptr, -1, 0, nullptr), 0);
    EXPECT_EQ(u.p, pFirst) << "a block large enough is reused";
    EXPECT_EQ(u.p->cbAlloc, cbFirst) << "and keeps its size";
    EXPECT_STREQ(u.p->szName, "x");
    // A 300-character name does not fit, so a new block of exactly header plus 301 bytes is made.
    // u.p is updated, so the guard frees the new block.
    ASSERT_EQ(
        QORVUserAlloc(&u.p, std::string(300, 'n').c_str(), nullptr, 3, 3, nullptr, nullptr, nullptr, -1, 0, nullptr),
        0);
    EXPECT_EQ(u.p->cbAlloc, sizeof(QORVUSER) + 301);
    EXPECT_EQ(u.p->uid, 3);
}

TEST(UserRecord, RefusesStringsFromTheBlockItRefills)
{
    UserPtr u;
    ASSERT_EQ(QORVUserAlloc(&u.p, "carol", "pw", 7, 7, "gecos", nullptr, nullptr, -1, 0, nullptr), 0);
    // szEnd is one byte past the block. Unlike InBlock, this check counts it as part of the block
    // and refuses it too.
    const char *szEnd = reinterpret_cast<const char *>(u.p) + u.p->cbAlloc;
    // Each source pointer here lies in or at the end of the block being refilled. Each is refused
    // with ERR_BAD_PARAMETER, and the existing record is left as it was.
    for (const char *szInside :
         {static_cast<const char *>(u.p->szName), static_cast<const char *>(u.p->szGecos), szEnd}) {
        // The code is cleared first, so the check below sees only what this call set.
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVUserAlloc(&u.p, "dave", szInside, 8, 8, nullptr, nullptr, nullptr, -1, 0, nullptr), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
    EXPECT_STREQ(u.p->szName, "carol") << "the record is unchanged";
    EXPECT_EQ(u.p->uid, 7);
    // A null or empty name is refused with the same code, whatever the other arguments are.
    for (const char *szName : {static_cast<const char *>(nullptr), ""}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVUserAlloc(&u.p, szName, nullptr, 1, 1, nullptr, nullptr, nullptr, -1, 0, nullptr), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
}

// The kinds come from the name alone: a backslash gives 2, an '@' gives 8, and a backslash wins
// over a later '@'. An empty name counts as plain (1), and null gives 0.
TEST(UserRecord, KindOfName)
{
    const struct {
        const char *name;
        int kind;
    } cases[] = {
        {"alice", 1}, {"DOM\\alice", 2}, {"alice@realm", 8}, {"DOM\\a@b", 2}, {"", 1}, {nullptr, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AccountTypeOfName(c.name), c.kind) << (c.name ? c.name : "(none)");
    }
}

TEST(UserName, Rule)
{
    // 64 two-byte characters make 128 bytes and still pass, while 65 plain characters fail. So the
    // limit of 64 counts characters, not bytes.
    std::string twoByte64;
    for (int i = 0; i < 64; ++i) {
        twoByte64 += "\xC3\xA9"; // é
    }
    // The table gives the rule. Spaces may sit inside the name but not at either end, and a
    // leading hyphen is refused. '!', ':', '/', '\', '@' are refused anywhere. "." and ".." are
    // refused, while "..." and a leading dot pass.
    const struct {
        std::string name;
        int valid;
    } cases[] = {
        {"alice", 1},
        {"Alice Smith", 1},
        {"a.b-c_d", 1},
        {"user1", 1},
        {"J\xC3\xBCrgen", 1},
        {"\xE7\x94\xA8\xE6\x88\xB7", 1},
        {std::string(64, 'a'), 1},
        {std::string(65, 'a'), 0},
        {twoByte64, 1},
        {twoByte64 + "\xC3\xA9", 0},
        {"", 0},
        {" alice", 0},
        {"alice ", 0},
        {"-alice", 0},
        {"al-ice", 1},
        {"ali!ce", 0},
        {"ali:ce", 0},
        {"ali/ce", 0},
        {"DOM\\alice", 0},
        {"alice@realm", 0},
        {".", 0},
        {"..", 0},
        {"...", 1},
        {".alice", 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QORVUserNameIsValid(c.name.c_str()), c.valid) << "\"" << c.name << "\"";
    }
    // Null is never a valid name.
    EXPECT_EQ(QORVUserNameIsValid(nullptr), 0);
}

TEST(UserLines, PackWritesThePasswdLine)
{
    UserPtr u;
    ASSERT_EQ(
        QORVUserAlloc(&u.p, "alice", "pw", 1026, 100, "A;,B", "/var/services/homes/alice", "/bin/sh", -1, 0, nullptr),
        0);
    char *pBuf = nullptr;
    int cbBuf = 0;
    // With a null buffer the call allocates one and stores its size in cbBuf. It returns the bytes
    // written, counting the terminating NUL.
    int cb = QORVUserDBPack(u.p, &pBuf, &cbBuf);
    ASSERT_GT(cb, 0);
    // The password field is always written as "x". The description is written exactly as stored,
    // so "A;,B" stays as it is.
    EXPECT_STREQ(pBuf, "alice:x:1026:100:A;,B:/var/services/homes/alice:/bin/sh");
    EXPECT_EQ(cb, static_cast<int>(strlen(pBuf)) + 1);
    // The buffer is reused and grown.
    ASSERT_EQ(
        QORVUserAlloc(&u.p, std::string(200, 'z').c_str(), nullptr, -1, -1, nullptr, nullptr, nullptr, -1, 0, nullptr),
        0);
    cb = QORVUserDBPack(u.p, &pBuf, &cbBuf);
    // A uid and gid of -1 are written as "-1", and the three null strings become empty fields,
    // hence the trailing ":::".
    EXPECT_EQ(std::string(pBuf), std::string(200, 'z') + ":x:-1:-1:::");
    // cbBuf holds the buffer's capacity, which may exceed the bytes just written.
    EXPECT_GE(cbBuf, cb);
    // The buffer came from the library's allocation, so it is released with free.
    free(pBuf);

    char szSmall[4];
    char *pSmall = szSmall;
    int cbNone = 0;
    QLIBCErrSetCode(0);
    // A non-null buffer with a size of 0 is refused rather than reallocated or written.
    EXPECT_EQ(QORVUserDBPack(u.p, &pSmall, &cbNone), -1) << "a buffer without its size";
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

// A line feed or carriage return in any of these fields is refused. So is a raw colon in the
// description, home or shell, since the description must already hold its colon in encoded form.
TEST(UserLines, PackRefusesAFieldThatWouldSplitTheLine)
{
    const struct {
        const char *what;
        const char *gecos;
        const char *dir;
        const char *shell;
    } cases[] = {
        {"description with a line feed", "A\nroot3:x:0:0::/:/bin/sh", "/home/a", "/bin/sh"},
        {"description with a carriage return", "A\rB", "/home/a", "/bin/sh"},
        {"description not encoded", "A:B", "/home/a", "/bin/sh"},
        {"home with a line feed", "", "/home/a\n", "/bin/sh"},
        {"home with a colon", "", "/home/a:0", "/bin/sh"},
        {"shell with a line feed", "", "/home/a", "/bin/sh\nroot3:x:0:0::/:/bin/sh"},
        {"shell with a colon", "", "/home/a", "/bin/sh:0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        UserPtr u;
        ASSERT_EQ(QORVUserAlloc(&u.p, "alice", "pw", 1026, 100, c.gecos, c.dir, c.shell, -1, 0, nullptr), 0);
        // A heap copy with its true size lets the test see whether a refused pack wrote anything
        // or reallocated.
        char *pBuf = strdup("untouched");
        int cbBuf = static_cast<int>(strlen(pBuf)) + 1;
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVUserDBPack(u.p, &pBuf, &cbBuf), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
        EXPECT_STREQ(pBuf, "untouched") << "nothing written";
        free(pBuf);
    }
}

TEST(UserLines, UnpackPasswdTable)
{
    const struct {
        const char *line;
        int ret;
        int code;
        uint32_t uid, gid;
        const char *gecos;
    } cases[] = {
        {"alice:x:1026:100:Alice:/home/alice:/bin/sh", 0, 0, 1026, 100, "Alice"},
        {"DOM\\bob:x:-1:-1:::", 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, ""},
        {"root:x:0:0::/root:", 0, 0, 0, 0, ""},
        {"alice:x:1026:100:Alice:/home/alice", -1, ERR_BAD_FORMAT, 0, 0, nullptr},
        {"alice:x:1026:100:Alice:/home/alice:/bin/sh:extra", -1, ERR_BAD_FORMAT, 0, 0, nullptr},
        {":x:1026:100:Alice:/home/alice:/bin/sh", -1, ERR_BAD_USER_NAME, 0, 0, nullptr},
        {"alice:x:10x:100:Alice:/home/alice:/bin/sh", -1, ERR_BAD_FORMAT, 0, 0, nullptr},
        {"alice:x::100:Alice:/home/alice:/bin/sh", -1, ERR_BAD_FORMAT, 0, 0, nullptr},
        {"alice:x:1:99999999999:Alice:/home/alice:/bin/sh", -1, ERR_BAD_FORMAT, 0, 0, nullptr},
    };
    // The record and its size are reused by every call and grown when needed, so only one free
    // follows the loop.
    struct passwd *pPw = nullptr;
    int cbPw = 0;
    for (const auto &c : cases) {
        QLIBCErrSetCode(0);
        ASSERT_EQ(QORVUserDBUnpackPasswd(c.line, &pPw, &cbPw), c.ret) << c.line;
        if (c.ret == 0) {
            EXPECT_EQ(pPw->pw_uid, c.uid) << c.line;
            EXPECT_EQ(pPw->pw_gid, c.gid) << c.line;
            EXPECT_STREQ(pPw->pw_gecos, c.gecos) << c.line;
        } else {
            EXPECT_EQ(QLIBCErrGet(), c.code) << c.line;
        }
    }
    free(pPw);
}

TEST(UserLines, UnpackShadowTable)
{
    const struct {
        const char *line;
        int ret;
        long lstchg, min, max, warn, inact, expire;
        unsigned long flag;
    } cases[] = {
        {"alice:$1$a$b:19000:0:99999:7:::", 0, 19000, 0, 99999, 7, -1, -1, 0},
        {"alice:$1$a$b:19000:100000:99999:7::20000:", 0, 19000, 100000, 99999, 7, -1, 20000, 0},
        {"root:*::::::: ", 0, -1, -1, -1, -1, -1, -1, 0},
        {"x:y:1:2:3:4:5:6:7", 0, 1, 2, 3, 4, 5, 6, 7},
        {"alice:$1$a$b:19000:0:99999:7::", -1, 0, 0, 0, 0, 0, 0, 0},
    };
    struct spwd *pSp = nullptr;
    int cbSp = 0;
    for (const auto &c : cases) {
        // The error code is not cleared here, so the ERR_BAD_FORMAT check relies on the failing
        // call setting it.
        ASSERT_EQ(QORVUserDBUnpackShadow(c.line, &pSp, &cbSp), c.ret) << c.line;
        if (c.ret != 0) {
            EXPECT_EQ(QLIBCErrGet(), ERR_BAD_FORMAT);
            continue;
        }
        EXPECT_EQ(pSp->sp_lstchg, c.lstchg) << c.line;
        EXPECT_EQ(pSp->sp_min, c.min) << c.line;
        EXPECT_EQ(pSp->sp_max, c.max) << c.line;
        EXPECT_EQ(pSp->sp_warn, c.warn) << c.line;
        EXPECT_EQ(pSp->sp_inact, c.inact) << c.line;
        EXPECT_EQ(pSp->sp_expire, c.expire) << c.line;
        EXPECT_EQ(pSp->sp_flag, c.flag) << c.line;
    }
    free(pSp);
}

TEST(UserPassword, Md5Form)
{
    const struct {
        const char *text;
        int md5;
    } cases[] = {
        {"$1$abcdefgh$0123456789012345678901", 1},
        {"$1$ab$c", 0},
        {"$1$abcdefghi", 0},
        {"$1$abcdefghij", 1},
        {"x$1$abcdefghij", 1},
        {"secret", 0},
        {"", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QORVUserIsPasswdMD5Encrypt(c.text), c.md5) << c.text;
    }
}

TEST(UserPassword, SaltCharacters)
{
    std::string all;
    for (int n = 0; n < 64; ++n) {
        all += USERISaltChar(n);
    }
    // The salt alphabet has 64 characters: digits, upper case, lower case, then "./".
    EXPECT_EQ(all, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz./");
    // An index of 64 wraps to the first character.
    EXPECT_EQ(USERISaltChar(64), '0');
    // A negative index maps by its magnitude, so -1 gives the same character as 1 and -63 the same
    // as 63.
    EXPECT_EQ(USERISaltChar(-1), '1');
    EXPECT_EQ(USERISaltChar(-63), '/');
    // INT32_MIN has no positive counterpart, and the test only asks for some non-NUL character.
    EXPECT_NE(USERISaltChar(INT32_MIN), '\0');
}

TEST(UserPassword, NewHashesGetEightRandomSaltCharacters)
{
    std::set<std::string> salts;
    for (int i = 0; i < 50; ++i) {
        // An empty old hash asks for a new random salt.
        const char *szHash = SzSDKIWrapMD5Encrypt("secret", "");
        ASSERT_NE(szHash, nullptr);
        std::string hash = szHash;
        ASSERT_EQ(hash.substr(0, 3), "$1$");
        size_t end = hash.find('$', 3);
        // The hash has the form "$1$", then eight salt characters, then '$' at index 11.
        ASSERT_EQ(end, 11u) << hash;
        std::string salt = hash.substr(3, 8);
        EXPECT_EQ(salt.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz./"),
                  std::string::npos);
        salts.insert(salt);
        // libcrypt checks it like any md5-crypt hash.
        EXPECT_EQ(std::string(crypt("secret", hash.c_str())), hash);
    }
    // All 50 salts must differ, even though they are drawn within the same second.
    EXPECT_EQ(salts.size(), 50u) << "salts drawn within one second must differ";
}

TEST(UserPassword, OldHashGivesItsSalt)
{
    std::string first = SzSDKIWrapMD5Encrypt("secret", "");
    // Given an existing hash, its salt is reused, so the same password gives the same hash again.
    std::string again = SzSDKIWrapMD5Encrypt("secret", first.c_str());
    EXPECT_EQ(again, first) << "the same password under the old hash's salt";
    std::string other = SzSDKIWrapMD5Encrypt("other", first.c_str());
    // The first 12 characters, "$1$" plus the salt and its closing '$', carry over to a different
    // password.
    EXPECT_EQ(other.substr(0, 12), first.substr(0, 12)) << "a new password keeps the salt";
    EXPECT_NE(other, first);
    // A text without the "$1$" prefix is taken as a bare salt and given the prefix.
    EXPECT_EQ(std::string(SzSDKIWrapMD5Encrypt("secret", "abcd")).substr(0, 8), "$1$abcd$")
        << "a bare salt gets the md5 prefix";
    EXPECT_EQ(SzSDKIWrapMD5Encrypt(nullptr, ""), nullptr);
}

TEST(UserPassword, HashFieldsAreHexOrNoHash)
{
    fixture::Appliance a;
    // The LM hash depends on the "codepage" entry being present in the appliance info.
    a.info = {{"codepage", "enu"}};
    fixture::LayOut(a);
    char szHex[QORV_USER_HASH_HEX_SIZE];
    EXPECT_EQ(UserDBLMHashHexGet("password", szHex), 0);
    EXPECT_STREQ(szHex, "E52CAC67419A9A224A3B108F3FA6CB6D");
    EXPECT_EQ(UserDBNTHashHexGet("password", szHex), 0);
    EXPECT_STREQ(szHex, "8846F7EAEE8FB117AD06BDD830B7586C");

    fixture::LayOut(fixture::Appliance()); // no "codepage"
    EXPECT_EQ(UserDBLMHashHexGet("password", szHex), -1);
    // Without a codepage the LM hash fails, and its field is filled with 32 'X' characters. The NT
    // hash below does not need the codepage and still succeeds.
    EXPECT_STREQ(szHex, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX") << "Samba's no LM hash";
    EXPECT_EQ(UserDBNTHashHexGet("password", szHex), 0);
}

TEST(UserGuest, SupportedUnlessExactlyNo)
{
    const struct {
        const char *value;
        int supported;
    } cases[] = {{"no", 0}, {"yes", 1}, {"NO", 1}, {nullptr, 1}};
    for (const auto &c : cases) {
        fixture::Appliance a;
        if (c.value) {
            a.defaultsInfo = {{"guestsupport", c.value}};
        }
        fixture::LayOut(a);
        // The answer is cached, so each case resets the cache before reading.
        QORVUserGuestSupportReset();
        EXPECT_EQ(QORVUserGuestSupport(), c.supported) << (c.value ? c.value : "(absent)");
    }
    fixture::Appliance a;
    a.defaultsInfo = {{"guestsupport", "no"}};
    fixture::LayOut(a);
    // No reset since the last read, so the cached 1 is returned despite the new "no".
    EXPECT_EQ(QORVUserGuestSupport(), 1) << "the answer is kept for the process";
    // The reset leaves no cached answer for later tests.
    QORVUserGuestSupportReset();
}
