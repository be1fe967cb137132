// One user in the database: reading, storing (new, changed, renamed),
// deleting, free uids, the system accounts that stay, and the way back
// when a write fails half-way.
#include <crypt.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "bdb_fault.h"
#include "bdb_helpers.h"
#include "fixture.h"
#include "fixture_accounts.h"
#include "qlib_err.h"
#include "qlib_str.h"
#include "qorv_user.h"
#include "user_records.h"

namespace
{

using Records = std::vector<std::pair<std::string, std::string>>;

class UserStore : public testing::Test
{
  protected:
    // Each test starts from freshly laid-out appliance and account files: the appliance info gets
    // codepage enu, guest support is reset, the default account files are written, and the
    // database is opened. SystemAccountsStay repeats these steps with its own guestsupport
    // default.
    void SetUp() override
    {
        fixture::Appliance a;
        a.info = {{"codepage", "enu"}};
        fixture::LayOut(a);
        QORVUserGuestSupportReset();
        fixture::LayOutAccounts(fixture::DefaultAccountFiles());
        Open();
    }
    void TearDown() override
    {
        Close();
        QORVUserGuestSupportReset();
    }
    // Open uses ASSERT inside a void helper. A failure therefore returns only from Open, and the
    // calling test goes on with db still null.
    void Open()
    {
        db = QORVUserDBOpen();
        ASSERT_NE(db, nullptr) << "the user database does not open: 0x" << std::hex << QLIBCErrGet();
    }
    void Close()
    {
        // Close is guarded and clears db, so Close, Everything and TearDown may follow each other
        // in any order without closing the same handle twice.
        if (db) {
            EXPECT_EQ(QORVUserDBClose(db), 0);
            db = nullptr;
        }
    }
    // The value of a text record of a part, "" when absent.
    std::string Text(PQLIBBDB pPart, const std::string &key)
    {
        // Records are stored with a trailing NUL in their key, so the key for "CAROL" is
        // "CAROL\0". bdbtest::Get reports a failure as text starting with "<error", and that text
        // is mapped to "", the same as an absent record.
        std::string value = bdbtest::Get(pPart, key + std::string(1, '\0'));
        if (value.rfind("<error", 0) == 0) {
            return "";
        }
        // The value also carries a terminating NUL, so it is cut at the first NUL to give the
        // plain line.
        return value.substr(0, value.find('\0'));
    }
    // True only when the uid record names exactly this key. The uid part's key is the uid written
    // as sixteen zero-padded decimal digits, so 1028 becomes "0000000000001028", and the record's
    // value is the user's upper-case key.
    bool HasUid(unsigned uid, const std::string &name)
    {
        char key[32];
        snprintf(key, sizeof(key), "%016u", uid);
        return Text(db->pPWDUID, key) == name;
    }
    // Every record of every part, as the files hold them once closed.
    std::vector<Records> Everything()
    {
        Close();
        std::vector<Records> all;
        // The records come back in a fixed order, one list per part in kUserDbSuffixes order. Two
        // calls can therefore be compared directly with ==, as the rollback tests do.
        for (const char *suffix : kUserDbSuffixes) {
            all.push_back(fixture::UserDbRecords(suffix));
        }
        Open();
        return all;
    }
    // The result lives in the fixture's user member, so each Get replaces what the previous one
    // returned. Tests copy fields such as szPasswd into a std::string before calling Get again.
    PQORVUSER Get(const std::string &key)
    {
        EXPECT_EQ(QORVUserDBGet(db, key.c_str(), &user.p), 0) << key << ": 0x" << std::hex << QLIBCErrGet();
        return user.p;
    }
    // A null szOldKey stores a new user; a key stores a change or a rename, for example
    // Store("ALICE", "alicia", ...). The user always gets gid 100 and null dir and shell. The key
    // length is passed without a NUL, so "ALICE" is passed as 5.
    int Store(const char *szOldKey, const char *name, const char *passwd, int uid, const char *gecos = "",
              int expire = -1, int locked = 0, const char *mail = "")
    {
        UserPtr u;
        EXPECT_EQ(QORVUserAlloc(&u.p, name, passwd, uid, 100, gecos, nullptr, nullptr, expire, locked, mail), 0);
        return QORVUserDBSet(db, szOldKey, szOldKey ? static_cast<int>(strlen(szOldKey)) : 0, u.p);
    }

    PQORVUSERDB db = nullptr;
    UserPtr user;
};

// Returns the zero-based n-th colon-separated field. For example, Field("a:b:c", 1) gives "b". For
// the last field find returns npos, so substr runs to the end of the line.
std::string Field(const std::string &line, int n)
{
    size_t begin = 0;
    for (int i = 0; i < n; ++i) {
        begin = line.find(':', begin) + 1;
    }
    return line.substr(begin, line.find(':', begin) - begin);
}

} // namespace

// The mask 07777 keeps the setuid, setgid and sticky bits as well, so those must be clear too, not
// just the group and other permissions.
TEST_F(UserStore, FilesAreForRootOnly)
{
    for (const char *suffix : kUserDbSuffixes) {
        struct stat st;
        std::string path = std::string("/tmp/.db.user") + suffix;
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << path << " holds password hashes";
    }
}

TEST_F(UserStore, GetReadsTheUserLines)
{
    PQORVUSER p = Get("ALICE");
    EXPECT_STREQ(p->szName, "alice");
    EXPECT_STREQ(p->szPasswd, "$1$Ab3De6Gh$ZcdCp7PhwvOzbgDZuoKXe/");
    EXPECT_EQ(p->uid, 1026);
    EXPECT_EQ(p->gid, 100);
    // In the fixture's line, the colon and the semicolon are stored in the escaped form that
    // DescriptionWithColonsRoundTrips checks.
    EXPECT_STREQ(p->szGecos, "Alice: Lab ;1") << "the description is decoded";
    EXPECT_STREQ(p->szDir, "/var/services/homes/alice");
    EXPECT_STREQ(p->szShell, "/bin/sh");
    EXPECT_EQ(p->iExpireDay, 20000);
    EXPECT_EQ(p->iChangeLocked, 1);
    EXPECT_STREQ(p->szMail, "alice@example.com");
    EXPECT_EQ(p->iPrivilege, 0);

    p = Get("BOB");
    EXPECT_EQ(p->iPrivilege, 1);
    EXPECT_EQ(p->iExpireDay, -1);
    EXPECT_EQ(p->iChangeLocked, 0);
    EXPECT_STREQ(p->szMail, "");

    // Clearing the error code first proves that the failing call set ERR_NO_SUCH_USER, rather than
    // the code being left over from earlier.
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVUserDBGet(db, "NOBODYHERE", &user.p), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SUCH_USER);
}

TEST_F(UserStore, AdminNeverGetsPrivilegesOrMail)
{
    // Qorvser records have the form name:privilege:mail. Here admin gets privilege 5 and a mail
    // address written directly, yet Get still reports 0 and "".
    ASSERT_EQ(bdbtest::Set(db->pPWDQorvser, fixture::Key("ADMIN"), fixture::Key("admin:5:root@example.com")), 0);
    PQORVUSER p = Get("ADMIN");
    EXPECT_EQ(p->iPrivilege, 0);
    EXPECT_STREQ(p->szMail, "");
}

TEST_F(UserStore, CheckExistsGivesTheStoredName)
{
    char szName[64];
    EXPECT_EQ(QORVUserDBCheckExists(db, "ALICE", 5, szName, sizeof(szName)), 1);
    EXPECT_STREQ(szName, "alice");
    EXPECT_EQ(QORVUserDBCheckExists(db, "ALICE", 5, nullptr, 0), 1);
    // "alice" has five characters, so a five-byte buffer leaves no room for the terminating NUL.
    EXPECT_EQ(QORVUserDBCheckExists(db, "ALICE", 5, szName, 5), 0) << "a name of cbName characters does not fit";
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVUserDBCheckExists(db, "ZED", 3, szName, sizeof(szName)), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SUCH_USER);
    // A name-part record with no colon makes CheckExists fail with ERR_BAD_FORMAT and leaves the
    // buffer empty rather than partly filled.
    ASSERT_EQ(bdbtest::Set(db->pPWDName, fixture::Key("BROKEN"), fixture::Key("no colon")), 0);
    EXPECT_EQ(QORVUserDBCheckExists(db, "BROKEN", 6, szName, sizeof(szName)), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_FORMAT);
    EXPECT_STREQ(szName, "");
}

TEST_F(UserStore, NewUserGetsEveryRecord)
{
    int uid = 0;
    ASSERT_EQ(QORVUserGetFreeUid(db, &uid), 0);
    // 1028 is the first uid from 1024 on that the default accounts do not already use.
    EXPECT_EQ(uid, 1028);
    time_t before = time(nullptr);
    ASSERT_EQ(Store(nullptr, "Carol", "Secret123", uid, "Carol C.", -1, 0, "carol@example.com"), 0);

    // With null dir and shell, the home becomes the homes folder plus the name as given, and the
    // shell becomes /bin/csh.
    EXPECT_EQ(Text(db->pPWDName, "CAROL"), "Carol:x:1028:100:Carol C.:/var/services/homes/Carol:/bin/csh");
    EXPECT_TRUE(HasUid(1028, "CAROL"));
    EXPECT_EQ(Text(db->pPWDQorvser, "CAROL"), "Carol:0:carol@example.com");
    std::string shadow = Text(db->pPWDShadow, "CAROL");
    EXPECT_EQ(Field(shadow, 0), "Carol");
    // Field 2 of the shadow line is the change day, counted in whole days since the epoch. For
    // example, time 1700000000 divided by 86400 gives 19675.
    EXPECT_EQ(Field(shadow, 2), std::to_string(before / 86400)) << shadow;
    // The expression takes the line from its second colon, giving ":19675:0:99999:7:::", then
    // skips the colon and the day digits, leaving ":0:99999:7:::".
    EXPECT_EQ(shadow.substr(shadow.find(':', shadow.find(':') + 1)).substr(Field(shadow, 2).size() + 1),
              ":0:99999:7:::");
    std::string hash = Field(shadow, 1);
    EXPECT_EQ(hash.substr(0, 3), "$1$");
    // "$1$" takes indexes 0 to 2, so an eight-character salt puts the next '$' at index 11.
    EXPECT_EQ(hash.find('$', 3), 11u) << "an eight-character salt: " << hash;

    std::string smb = Text(db->pPWDSMB, "CAROL");
    auto [lm, nt] = fixture::SmbpasswdHashes("Secret123");
    EXPECT_EQ(smb.substr(0, smb.find("[U")), "Carol:1028:" + lm + ":" + nt + ":");
    // Field 5 is "LCT-" followed by hex seconds. The flag field is "[U" followed by ten spaces and
    // "]".
    EXPECT_EQ(smb.substr(smb.find("[U")), std::string("[U          ]:LCT-") + Field(smb, 5).substr(4) + ":");
    unsigned lct = std::stoul(Field(smb, 5).substr(4), nullptr, 16);
    // The last-change time is parsed as hex seconds and must not be earlier than the moment before
    // the store.
    EXPECT_GE(lct, static_cast<unsigned>(before));

    PQORVUSER p = Get("CAROL");
    EXPECT_STREQ(p->szName, "Carol");
    EXPECT_STREQ(p->szPasswd, hash.c_str());
    EXPECT_STREQ(p->szMail, "carol@example.com");
}

TEST_F(UserStore, NewUserMayNotExistInAnyCase)
{
    QLIBCErrSetCode(0);
    // The stored name is "alice", so "ALICE" collides with it through the upper-case key.
    EXPECT_EQ(Store(nullptr, "ALICE", "pw", 1030), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_USER_EXISTS);
    EXPECT_EQ(Store(nullptr, "bad:name", "pw", 1030), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_USER_NAME);
    for (const char *name : {".", ".."}) {
        EXPECT_EQ(Store(nullptr, name, "pw", 1030), -1) << "\"" << name << "\" would have the homes folder as home";
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_USER_NAME);
    }
    // The error code is preset to a non-zero value so the check shows that the store overwrites
    // it. The uid -1 is never reached, because the name check comes first.
    QLIBCErrSetCode(0x1234 & 0xFF00);
    EXPECT_EQ(Store(nullptr, "DOM\\carol", "pw", -1), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_USER_NAME) << "a domain name fails the name rule first";
}

TEST_F(UserStore, SetAgainKeepsHashSaltAndSambaHashes)
{
    ASSERT_EQ(Store(nullptr, "carol", "Secret123", 1028), 0);
    std::string shadow1 = Text(db->pPWDShadow, "CAROL");
    std::string smb1 = Text(db->pPWDSMB, "CAROL");
    PQORVUSER p = Get("CAROL");
    std::string hash1 = p->szPasswd;

    // The stored hash handed back: nothing of the password changes.
    ASSERT_EQ(Store("CAROL", "carol", hash1.c_str(), 1028, "new description"), 0);
    EXPECT_EQ(Field(Text(db->pPWDShadow, "CAROL"), 1), hash1);
    std::string smb2 = Text(db->pPWDSMB, "CAROL");
    EXPECT_EQ(Field(smb2, 2), Field(smb1, 2));
    EXPECT_EQ(Field(smb2, 3), Field(smb1, 3));
    EXPECT_STREQ(Get("CAROL")->szGecos, "new description");

    // A new password keeps the salt, and both Samba hashes follow it.
    ASSERT_EQ(Store("CAROL", "carol", "Other456", 1028), 0);
    std::string hash3 = Field(Text(db->pPWDShadow, "CAROL"), 1);
    // The first twelve characters are "$1$", the eight-character salt and the closing '$', so only
    // the part after the salt may change.
    EXPECT_EQ(hash3.substr(0, 12), hash1.substr(0, 12));
    EXPECT_NE(hash3, hash1);
    std::string smb3 = Text(db->pPWDSMB, "CAROL");
    auto [lm, nt] = fixture::SmbpasswdHashes("Other456");
    EXPECT_EQ(Field(smb3, 2), lm);
    EXPECT_EQ(Field(smb3, 3), nt);
}

TEST_F(UserStore, KeptPasswordWithoutSambaLineHasNoSambaHashes)
{
    // The empty value is tried only to confirm that bdbtest::Set refuses it. The Samba line is
    // then removed with a real delete, using length 4 for "BOB" plus its NUL.
    ASSERT_EQ(bdbtest::Set(db->pPWDSMB, fixture::Key("BOB"), ""), -1) << "(empty values are refused)";
    ASSERT_EQ(QLIBCBdbDelete(db->pPWDSMB, "BOB", 4), 0);
    PQORVUSER p = Get("BOB");
    std::string hash = p->szPasswd;
    ASSERT_EQ(Store("BOB", "bob", hash.c_str(), 1027), 0);
    std::string smb = Text(db->pPWDSMB, "BOB");
    // With no Samba line to copy hashes from and no plain password, both hash fields are written
    // as 32 'X's.
    EXPECT_EQ(Field(smb, 2), std::string(32, 'X')) << "the stored hash is no password to hash";
    EXPECT_EQ(Field(smb, 3), std::string(32, 'X'));
}

TEST_F(UserStore, AKeptPasswordWithAnOverlongSambaFieldIsRefused)
{
    // A field longer than a hash was not written by this system; cut down
    // to a hash's length it would become another hash.
    std::string smb = Text(db->pPWDSMB, "BOB");
    const std::string lm = Field(smb, 2);
    const struct {
        int field;
        std::string value;
    } cases[] = {{2, lm + "00AB"}, {3, Field(smb, 3) + "0"}};
    for (const auto &c : cases) {
        std::string odd = smb;
        size_t begin = 0;
        // The same colon walk as Field, so c.field indexes the line the same way.
        for (int i = 0; i < c.field; ++i) {
            begin = odd.find(':', begin) + 1;
        }
        odd.replace(begin, odd.find(':', begin) - begin, c.value);
        ASSERT_EQ(bdbtest::Set(db->pPWDSMB, fixture::Key("BOB"), fixture::Key(odd)), 0);
        std::string hash = Get("BOB")->szPasswd;
        EXPECT_EQ(Store("BOB", "bob", hash.c_str(), 1027, "changed"), -1) << "field " << c.field;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_FORMAT);
        // The refused store must leave the odd Samba line and the old description untouched,
        // proving that nothing was written part-way.
        EXPECT_EQ(Text(db->pPWDSMB, "BOB"), odd) << "the Samba line stays as it was";
        EXPECT_STRNE(Get("BOB")->szGecos, "changed");
    }
    // A new password makes both hashes anew.
    ASSERT_EQ(Store("BOB", "bob", "Fresh789", 1027), 0);
    auto [lmNew, ntNew] = fixture::SmbpasswdHashes("Fresh789");
    EXPECT_EQ(Field(Text(db->pPWDSMB, "BOB"), 2), lmNew);
    EXPECT_EQ(Field(Text(db->pPWDSMB, "BOB"), 3), ntNew);
}

// Each case stores bob with an expiry day and a lock value. It then compares the shadow line from
// its fourth field on and what Get reads back.
TEST_F(UserStore, ExpiryAndChangeLockTable)
{
    const struct {
        int expire, locked;
        const char *tail; // the shadow line from the minimum days on
        int readExpire, readLocked;
    } cases[] = {
        {-1, 0, ":0:99999:7:::", -1, 0},
        {20123, 0, ":0:99999:7::20123:", 20123, 0},
        {-1, 1, ":100000:99999:7:::", -1, 1},
        {-1, 2, ":0:99999:7:::", -1, 0},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(Store("BOB", "bob", "pw", 1027, "", c.expire, c.locked), 0);
        std::string shadow = Text(db->pPWDShadow, "BOB");
        // pos is the third colon of the line, where the minimum-days field begins.
        size_t pos = shadow.find(':', shadow.find(':', shadow.find(':') + 1) + 1);
        EXPECT_EQ(shadow.substr(pos), c.tail) << "expire " << c.expire << " locked " << c.locked;
        PQORVUSER p = Get("BOB");
        EXPECT_EQ(p->iExpireDay, c.readExpire);
        EXPECT_EQ(p->iChangeLocked, c.readLocked);
    }
}

TEST_F(UserStore, DescriptionWithColonsRoundTrips)
{
    ASSERT_EQ(Store("BOB", "bob", "pw", 1027, "a:b;c;;d:;,e"), 0);
    // Field 4 is the description. Each ':' becomes ";," and each ';' becomes ";;", so
    // "a:b;c;;d:;,e" turns into "a;,b;;c;;;;d;,;;,e", and Get decodes it back.
    EXPECT_EQ(Field(Text(db->pPWDName, "BOB"), 4), "a;,b;;c;;;;d;,;;,e");
    EXPECT_STREQ(Get("BOB")->szGecos, "a:b;c;;d:;,e");
}

TEST_F(UserStore, RenameMovesEveryRecord)
{
    PQORVUSER p = Get("ALICE");
    std::string hash = p->szPasswd;
    // Passing the stored hash renames alice without changing her password.
    ASSERT_EQ(Store("ALICE", "alicia", hash.c_str(), 1026), 0);
    EXPECT_EQ(Text(db->pPWDName, "ALICE"), "");
    EXPECT_EQ(Text(db->pPWDShadow, "ALICE"), "");
    EXPECT_EQ(Text(db->pPWDSMB, "ALICE"), "");
    EXPECT_EQ(Text(db->pPWDQorvser, "ALICE"), "");
    EXPECT_TRUE(HasUid(1026, "ALICIA"));
    // The LM field is the one already in the fixture's Samba line, carried over unchanged to the
    // new key.
    EXPECT_EQ(Field(Text(db->pPWDSMB, "ALICIA"), 2), "E5991052A854EFB93B16FA52F622F879") << "kept with the password";
    PQLIBSZLIST psl = QLIBCListDBGetEx(db->pPWDAppPrivilege, "ALICIA", 0);
    ASSERT_NE(psl, nullptr) << "the privilege list moves to the new name";
    // The privilege list must arrive with both of its items.
    EXPECT_EQ(psl->nItem, 2u);
    QLIBCSzListFree(psl);
    EXPECT_EQ(QLIBCListDBGetEx(db->pPWDAppPrivilege, "ALICE", 0), nullptr);
}

TEST_F(UserStore, SystemAccountsStay)
{
    const struct {
        const char *key;
        const char *guest; // "guestsupport"
        int ret;
    } cases[] = {
        {"ADMIN", "yes", -1}, {"NOBODY", "yes", -1}, {"ROOT", "yes", -1},
        {"GUEST", "yes", -1}, {"GUEST", "no", 0},    {"SSHD", "yes", 0},
    };
    for (const auto &c : cases) {
        // Each round rebuilds the files with its own guestsupport default and reopens the
        // database, so one round's delete cannot affect the next.
        Close();
        fixture::Appliance a;
        a.info = {{"codepage", "enu"}};
        a.defaultsInfo = {{"guestsupport", c.guest}};
        fixture::LayOut(a);
        QORVUserGuestSupportReset();
        fixture::LayOutAccounts(fixture::DefaultAccountFiles());
        Open();
        QLIBCErrSetCode(0);
        // admin, nobody and root are refused whatever the setting. guest is refused only while
        // guestsupport is yes. sshd can be deleted.
        EXPECT_EQ(QORVUserDBDelete(db, c.key), c.ret) << c.key << " with guestsupport=" << c.guest;
        if (c.ret != 0) {
            EXPECT_EQ(QLIBCErrGet(), ERR_SYSTEM_ACCOUNT);
            EXPECT_NE(Text(db->pPWDName, c.key), "") << "nothing is deleted";
        } else {
            EXPECT_EQ(Text(db->pPWDName, c.key), "");
            EXPECT_EQ(Text(db->pPWDShadow, c.key), "");
        }
    }
}

TEST_F(UserStore, SystemAccountChangesInPlaceButKeepsItsName)
{
    PQORVUSER p = Get("ADMIN");
    std::string hash = p->szPasswd;
    ASSERT_EQ(Store("ADMIN", "admin", hash.c_str(), 1024, "the administrator"), 0);
    EXPECT_STREQ(Get("ADMIN")->szGecos, "the administrator");
    // The in-place change keeps the ADMIN key, so the uid record still names it.
    EXPECT_TRUE(HasUid(1024, "ADMIN")) << "the uid record is untouched";
    QLIBCErrSetCode(0);
    // Renaming a system account is refused with ERR_SYSTEM_ACCOUNT, and no record appears under
    // the new key.
    EXPECT_EQ(Store("ADMIN", "root2", hash.c_str(), 1024), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_SYSTEM_ACCOUNT);
    EXPECT_EQ(Text(db->pPWDName, "ROOT2"), "");
}

TEST_F(UserStore, DeleteRemovesEveryRecord)
{
    ASSERT_EQ(QORVUserDBDelete(db, "ALICE"), 0);
    for (PQLIBBDB pPart : {db->pPWDName, db->pPWDShadow, db->pPWDSMB, db->pPWDQorvser}) {
        EXPECT_EQ(Text(pPart, "ALICE"), "");
    }
    EXPECT_EQ(QLIBCListDBGetEx(db->pPWDAppPrivilege, "ALICE", 0), nullptr);
    // The uid record for 1026 goes along with the other parts and the privilege list.
    EXPECT_FALSE(HasUid(1026, "ALICE"));
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVUserDBDelete(db, "ALICE"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SUCH_USER);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVUserDBDelete(db, "DOM\\ALICE"), -1);
    // The domain key fails but leaves the cleared code at 0, unlike the unknown-user case just
    // above.
    EXPECT_EQ(QLIBCErrGet(), 0) << "a domain key is refused without a code of its own";
}

TEST_F(UserStore, FreeUidTable)
{
    auto setCurrent = [&](int32_t value) {
        // #CURRENT_UID is stored under a 12-byte key with no NUL, and its value is a raw int32.
        ASSERT_EQ(QLIBCBdbSet(db->pPWDUID, "#CURRENT_UID", 12, &value, sizeof(value)), 0);
    };
    int uid = 0;
    // With the current uid at 5120 the search starts again from 1024 and skips the uids in use,
    // giving 1028. With 1500 it gives 1501.
    setCurrent(5120);
    ASSERT_EQ(QORVUserGetFreeUid(db, &uid), 0);
    EXPECT_EQ(uid, 1028) << "from 1024 on, past the accounts in use";
    setCurrent(1500);
    ASSERT_EQ(QORVUserGetFreeUid(db, &uid), 0);
    EXPECT_EQ(uid, 1501);

    ASSERT_EQ(QLIBCBdbDelete(db->pPWDUID, "#CURRENT_UID", 12), 0);
    ASSERT_EQ(bdbtest::Set(db->pPWDUID, fixture::Key("0000000000001030"), fixture::Key("ZED")), 0);
    ASSERT_EQ(QORVUserGetFreeUid(db, &uid), 0);
    // Once #CURRENT_UID is deleted, the largest uid on record, 1030, is used, giving 1031.
    EXPECT_EQ(uid, 1031) << "without the record: the largest uid plus one";

    // Filling every uid from 1024 to 5120 leaves none free, so the call fails with
    // ERR_NO_FREE_UID.
    for (unsigned u = 1024; u <= 5120; ++u) {
        char key[32];
        snprintf(key, sizeof(key), "%016u", u);
        ASSERT_EQ(bdbtest::Set(db->pPWDUID, fixture::Key(key), fixture::Key("U")), 0);
    }
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVUserGetFreeUid(db, &uid), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_FREE_UID);
}

TEST_F(UserStore, FreeUidIsOnlyAnAbsentRecord)
{
    // The lookup of 1028 fails with an I/O error: that uid may well be in
    // use, so the search stops instead of handing it out.
    bdbtest::Fault fault(db->pPWDUID, bdbtest::Fault::Get, EIO, 1, fixture::Key("0000000000001028"));
    int uid = 0;
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVUserGetFreeUid(db, &uid), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_DB_READ);
    // Exactly one faulting Get on the 1028 key is hit, and the error is reported as ERR_DB_READ.
    EXPECT_EQ(fault.Hits(), 1u);
}

TEST_F(UserStore, FieldsThatWouldSplitALineAreRefused)
{
    const struct {
        const char *what;
        const char *oldKey;
        const char *name;
        const char *gecos;
        const char *dir;
        const char *shell;
        const char *mail;
    } cases[] = {
        {"new, shell", nullptr, "carol", "", nullptr, "/bin/sh\nroot3:x:0:0::/:/bin/sh", ""},
        {"new, shell with a colon", nullptr, "carol", "", nullptr, "/bin/sh:0", ""},
        {"new, home", nullptr, "carol", "", "/home/c\r", nullptr, ""},
        {"new, home with a colon", nullptr, "carol", "", "/home/c:0", nullptr, ""},
        {"new, mail", nullptr, "carol", "", nullptr, nullptr, "m\nbob:63:evil@x"},
        {"new, mail with a colon", nullptr, "carol", "", nullptr, nullptr, "m:x"},
        {"new, mail with a control character", nullptr, "carol", "", nullptr, nullptr, "m\x7f"},
        {"change, description", "BOB", "bob", "B\nB", nullptr, nullptr, ""},
        {"change, description with a carriage return", "BOB", "bob", "B\rB", nullptr, nullptr, ""},
        {"rename, mail", "BOB", "robert", "", nullptr, nullptr, "m\rx"},
    };
    std::vector<Records> before = Everything();
    std::string hash = Get("BOB")->szPasswd;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        UserPtr u;
        // Changes and renames pass bob's stored hash and uid 1027, so only the bad field differs.
        // New users get "pw" and uid 1028.
        ASSERT_EQ(QORVUserAlloc(&u.p, c.name, c.oldKey ? hash.c_str() : "pw", c.oldKey ? 1027 : 1028, 100, c.gecos,
                                c.dir, c.shell, -1, 0, c.mail),
                  0);
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVUserDBSet(db, c.oldKey, c.oldKey ? static_cast<int>(strlen(c.oldKey)) : 0, u.p), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
        // Each refusal must leave every record of every part exactly as it was before the loop.
        EXPECT_EQ(Everything(), before) << "nothing is written";
    }
}

TEST_F(UserStore, DomainAndDirectoryNamesAreRefusedWithACode)
{
    const struct {
        const char *what;
        const char *oldKey;
        const char *name;
    } cases[] = {
        {"new domain user", nullptr, "DOM\\carol"},
        {"new directory user", nullptr, "carol@example.com"},
        {"rename to a domain user", "BOB", "DOM\\bob"},
        {"rename to a directory user", "BOB", "bob@example.com"},
    };
    // The names tested use a backslash domain form and an @ directory form, both for new users and
    // as rename targets.
    std::vector<Records> before = Everything();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QLIBCErrSetCode(0);
        EXPECT_EQ(Store(c.oldKey, c.name, "pw", 1028), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_USER_NAME) << "a refused store says why";
        EXPECT_EQ(Everything(), before) << "nothing is written";
    }
}

TEST_F(UserStore, NewPasswordOverAnUnhashedAccountGetsAFreshSalt)
{
    for (const char *stored : {"*", "!", "!!", "x"}) {
        SCOPED_TRACE(stored);
        std::string shadow = Text(db->pPWDShadow, "BOB");
        // The stored shadow password field (field 1) is replaced by one of the placeholders "*",
        // "!", "!!" or "x".
        shadow.replace(shadow.find(':') + 1, shadow.find(':', shadow.find(':') + 1) - shadow.find(':') - 1, stored);
        ASSERT_EQ(bdbtest::Set(db->pPWDShadow, fixture::Key("BOB"), fixture::Key(shadow)), 0);
        ASSERT_EQ(Store("BOB", "bob", "N3w pass", 1027), 0) << "0x" << std::hex << QLIBCErrGet();
        std::string hash = Field(Text(db->pPWDShadow, "BOB"), 1);
        EXPECT_TRUE(hash.starts_with("$1$")) << hash;
        EXPECT_EQ(hash.find('$', 3), 11u) << "an eight-character salt: " << hash;
        // crypt accepts the whole stored hash as its setting, so rehashing the password with it
        // must give the same hash back.
        EXPECT_EQ(std::string(crypt("N3w pass", hash.c_str())), hash);
        auto [lm, nt] = fixture::SmbpasswdHashes("N3w pass");
        EXPECT_EQ(Field(Text(db->pPWDSMB, "BOB"), 3), nt);
    }
}

TEST_F(UserStore, FailedWriteOfANewUserLeavesNoTrace)
{
    std::vector<Records> before = Everything();
    {
        // The fault sits in an inner scope, so it ends before Everything closes the part it wraps.
        bdbtest::Fault fault(db->pPWDSMB, bdbtest::Fault::Put, ENOSPC, 1, fixture::Key("CAROL"));
        QLIBCErrSetCode(0);
        EXPECT_EQ(Store(nullptr, "carol", "pw", 1028), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_NO_SPACE);
    }
    EXPECT_EQ(QORVUserDBCheckExists(db, "CAROL", 5, nullptr, 0), 0);
    // CheckExists returns 0 and the records match the snapshot, so the name, shadow and other
    // records written before the failure were removed again.
    EXPECT_EQ(Everything(), before) << "the records written before the failure are gone again";
}

TEST_F(UserStore, FailedRenamePutsTheOldRecordsBack)
{
    std::vector<Records> before = Everything();
    std::string hash = Get("ALICE")->szPasswd;
    // The handle is opened anew for each round.
    PQLIBBDB QORVUSERDB::*parts[] = {&QORVUSERDB::pPWDShadow, &QORVUSERDB::pPWDSMB, &QORVUSERDB::pPWDQorvser,
                                     &QORVUSERDB::pPWDAppPrivilege};
    for (PQLIBBDB QORVUSERDB::*part : parts) {
        // Only the new name's record fails: the way back writes the old one.
        bdbtest::Fault fault(db->*part, bdbtest::Fault::Put, EIO, 1, fixture::Key("ALICIA"));
        EXPECT_EQ(Store("ALICE", "alicia", hash.c_str(), 1026, "renamed"), -1);
        EXPECT_EQ(fault.Hits(), 1u);
        // The fault is disarmed before Everything closes and reopens the handle it wraps. Each
        // round then retries the same rename from the restored records.
        fault.Disarm();
        EXPECT_EQ(Everything(), before) << "alice is whole again after a failed write";
    }
}

TEST_F(UserStore, FailedDeleteHalfWayPutsTheOldRecordsBack)
{
    std::vector<Records> before = Everything();
    std::string hash = Get("ALICE")->szPasswd;
    {
        // Here the rename fails on deleting alice's qorvser record, after the new records exist.
        // Afterwards every part must again match the snapshot.
        bdbtest::Fault fault(db->pPWDQorvser, bdbtest::Fault::Del, EIO, 1, fixture::Key("ALICE"));
        EXPECT_EQ(Store("ALICE", "alicia", hash.c_str(), 1026), -1);
        EXPECT_EQ(fault.Hits(), 1u);
    }
    EXPECT_EQ(Everything(), before);
}
