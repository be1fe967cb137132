// The domain and directory queries: [global] of the share configuration,
// the domain info file and its cached controller, the expiry record of the
// account databases, the name-service switch edit and the base DN.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "bdb_helpers.h"
#include "fixture.h"
#include "qlib_err.h"
#include "qorv_win.h"

namespace
{

// Lays out a fresh appliance whose info file carries the given runsamba value, then writes a share
// configuration whose [global] holds `global` verbatim. The [homes] section that follows repeats
// the security key with a different value, so the expectations below also depend on lookups
// staying inside [global].
void SmbConf(const std::string &global, const char *runsamba = "yes")
{
    fixture::Appliance a;
    a.info = {{"runsamba", runsamba}};
    fixture::LayOut(a);
    fixture::WriteFile("/usr/qorv/etc/smb.conf", "[global]\n" + global + "[homes]\n\tsecurity = share\n");
}

// Copies the four bytes of `value` in the machine's own byte order. That is the form in which the
// expiry test stores its time record; on a little-endian host, 0x01020304 becomes the bytes 04 03
// 02 01.
std::string Bytes4(uint32_t value)
{
    return std::string(reinterpret_cast<const char *>(&value), 4);
}

// Runs `attempt` with the clock's second until the clock still shows that
// second when it returns, so ages counted to the second sit exactly on their
// bounds however slowly a loaded machine runs the test.
template <typename Attempt> auto WithinOneSecond(Attempt attempt)
{
    // Gives up once i reaches 50, returning the last outcome even if the second moved, so a clock
    // that keeps ticking mid-attempt ends the loop instead of hanging it.
    for (int i = 0;; ++i) {
        // The same `now` feeds the values the attempt writes (such as `now - 31`) and is later
        // compared with the clock the library reads. An age of 30 therefore really is 30 when the
        // library checks it.
        time_t now = time(nullptr);
        auto outcome = attempt(now);
        // If the clock still shows `now`, the code under test can only have seen that second too,
        // so the ages lie exactly on their bounds.
        if (time(nullptr) == now || i == 50) {
            return outcome;
        }
    }
}

} // namespace

// Each row traces one [global]: security=ads yields the realm with member 1, security=domain
// yields the workgroup with member 1, and user yields the workgroup with member 0. Uppercase "ADS"
// is handled like user, so the match is case-sensitive. Missing realm, security or workgroup gives
// -1, and samba follows runsamba.
TEST(WinQuery, GlobalSectionTable)
{
    const struct {
        const char *global;
        const char *runsamba;
        int ret, member, samba;
        const char *value;
    } cases[] = {
        {"\tsecurity = ads\n\trealm = EXAMPLE.COM\n\tworkgroup = EXAMPLE\n", "yes", 0, 1, 1, "EXAMPLE.COM"},
        {"\tsecurity = domain\n\tworkgroup = NT4DOM\n", "no", 0, 1, 0, "NT4DOM"},
        {"\tsecurity = user\n\tworkgroup = WORKGROUP\n", "yes", 0, 0, 1, "WORKGROUP"},
        {"\tsecurity = ADS\n\tworkgroup = W\n", "yes", 0, 0, 1, "W"},
        {"\tsecurity = ads\n\tworkgroup = EXAMPLE\n", "yes", -1, -1, -1, nullptr},
        {"\tworkgroup = EXAMPLE\n", "yes", -1, -1, -1, nullptr},
        {"\tsecurity = user\n", "yes", -1, -1, -1, nullptr},
    };
    for (const auto &c : cases) {
        SmbConf(c.global, c.runsamba);
        char buf[64];
        // Both start at -1, the value the failure rows expect. Those rows hold whether the call
        // leaves the flags alone or sets them to -1.
        int member = -1, samba = -1;
        EXPECT_EQ(WINIQuery1(buf, sizeof(buf), &member, &samba), c.ret) << c.global;
        EXPECT_EQ(member, c.member) << c.global;
        EXPECT_EQ(samba, c.samba) << c.global;
        // The buffer is only compared on rows that name a value, which are exactly the success
        // rows.
        if (c.value) {
            EXPECT_STREQ(buf, c.value) << c.global;
        }
    }
    SmbConf("\tsecurity = ads\n\tworkgroup = EXAMPLE\n");
    char buf[64];
    int member = 0;
    // The samba flag pointer is passed as null. The result is not checked here; only the log line
    // for the missing realm under security ads is.
    WINIQuery1(buf, sizeof(buf), &member, nullptr);
    EXPECT_TRUE(fixture::SyslogHas("key [realm] not found or error!!"));
    // Without the file, the failure moves earlier, to reading the section, and a different log
    // line names the library's error code.
    unlink("/usr/qorv/etc/smb.conf");
    EXPECT_EQ(WINIQuery1(buf, sizeof(buf), &member, nullptr), -1);
    EXPECT_TRUE(fixture::SyslogHas("QLIBCFileGetSection failed [900]!!"));
}

// The size includes the terminator. With the 10-character workgroup, size 8 gives 7 characters
// plus NUL, 10 gives 9, and 11 gives all 10. The buffer is pre-filled with 'z' so a missing
// terminator would show as trailing z's.
TEST(WinQuery, LongValuesArriveCutAndTerminated)
{
    SmbConf("\tsecurity = user\n\tworkgroup = ABCDEFGHIJ\n");
    char buf[11];
    memset(buf, 'z', sizeof(buf));
    int member = 0;
    ASSERT_EQ(WINIQuery1(buf, 8, &member, nullptr), 0);
    EXPECT_STREQ(buf, "ABCDEFG");
    ASSERT_EQ(WINIQuery1(buf, 10, &member, nullptr), 0);
    EXPECT_STREQ(buf, "ABCDEFGHI");
    ASSERT_EQ(WINIQuery1(buf, 11, &member, nullptr), 0);
    EXPECT_STREQ(buf, "ABCDEFGHIJ");
    // The error code is cleared first so that ERR_BAD_PARAMETER can only come from the zero-size
    // call.
    QLIBCErrSetCode(0);
    EXPECT_EQ(WINIQuery1(buf, 0, &member, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (0 < cbBuf)=[0]"));
}

// Only the exact lowercase "ads" counts as ADS. A missing workgroup key gives success with an
// empty string, while a missing file gives -1 and turns the ADS check to 0.
TEST(WinQuery, SecurityAdsAndWorkgroup)
{
    SmbConf("\tsecurity = ads\n\trealm = R\n\tworkgroup = Work\n");
    EXPECT_EQ(WINIIsSecurityADS(), 1);
    char buf[32];
    EXPECT_EQ(QORVWinWorkgroupGet(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "Work");
    SmbConf("\tsecurity = ADS\n");
    EXPECT_EQ(WINIIsSecurityADS(), 0) << "exactly \"ads\"";
    EXPECT_EQ(QORVWinWorkgroupGet(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "") << "no workgroup key: empty";
    unlink("/usr/qorv/etc/smb.conf");
    EXPECT_EQ(WINIIsSecurityADS(), 0);
    EXPECT_EQ(QORVWinWorkgroupGet(buf, sizeof(buf)), -1);
}

// Freshness of the cached controller, traced: mtime of now-31 answers 0, now-30 answers 1, a
// future mtime answers 1 and no mtime key answers 1. So 30 seconds is still fresh, and a missing
// controller key gives 0.
TEST(WinDomainInfo, KeysAndTheCachedController)
{
    char dc[64];
    struct Answers {
        time_t now;
        int noTime, old31, old30, future, none;
    };
    // All five lookups run inside one attempt, so they all see the second the file was written
    // against.
    Answers a = WithinOneSecond([&dc](time_t now) {
        fixture::WriteFile("/usr/qorv/etc/private/domain_info",
                           "ads:dc_name=dc1.example.com\nrpc:desthost=pdc\nrpc:mtime=" + std::to_string(now - 31) +
                               "\nother:dc=fresh\nother:mtime=" + std::to_string(now - 30) +
                               "\nfuture:dc=f\nfuture:mtime=" + std::to_string(now + 1000) + "\n");
        return Answers{now,
                       QORVWinDomainInfoCachedDCGet("ads:dc_name", "ads:mtime", dc, sizeof(dc)),
                       QORVWinDomainInfoCachedDCGet("rpc:desthost", "rpc:mtime", dc, sizeof(dc)),
                       QORVWinDomainInfoCachedDCGet("other:dc", "other:mtime", dc, sizeof(dc)),
                       QORVWinDomainInfoCachedDCGet("future:dc", "future:mtime", dc, sizeof(dc)),
                       QORVWinDomainInfoCachedDCGet("none:dc", "none:mtime", dc, sizeof(dc))};
    });
    EXPECT_EQ(a.noTime, 1) << "no time: fresh";
    EXPECT_EQ(a.old31, 0) << "31 seconds old";
    EXPECT_EQ(a.old30, 1) << "30 seconds old";
    EXPECT_EQ(a.future, 1);
    EXPECT_EQ(a.none, 0);

    // The returned count includes the terminator: "dc1.example.com" has 15 characters, so 16. An
    // absent key returns 0.
    EXPECT_EQ(QORVWinDomainInfoGet("ads:dc_name", dc, sizeof(dc)), static_cast<int>(strlen("dc1.example.com")) + 1);
    EXPECT_STREQ(dc, "dc1.example.com");
    EXPECT_EQ(QORVWinDomainInfoGet("absent", dc, sizeof(dc)), 0);

    // Writing the current time as rpc:mtime makes rpc:desthost fresh again, though it was 31
    // seconds old above. The value is formatted printf-style and stored as a "key=value" line.
    time_t now = time(nullptr);
    ASSERT_EQ(QORVWinDomainInfoSet("rpc:mtime", "%ld", static_cast<long>(now)), 0);
    EXPECT_EQ(QORVWinDomainInfoCachedDCGet("rpc:desthost", "rpc:mtime", dc, sizeof(dc)), 1);
    EXPECT_NE(fixture::ReadFile("/usr/qorv/etc/private/domain_info").find("rpc:mtime=" + std::to_string(now) + "\n"),
              std::string::npos);
    // A missing file gives -1, an error distinct from the 0 for a stale or absent controller.
    unlink("/usr/qorv/etc/private/domain_info");
    EXPECT_EQ(QORVWinDomainInfoCachedDCGet("ads:dc_name", "ads:mtime", dc, sizeof(dc)), -1);
}

// The expiry record is a 4-byte seconds count under the key "#QORV@EXPIRE@TIME". Ages 0 and 300
// are fresh, 301 is stale, and a time 5 seconds in the future is stale too. With no record the
// database is stale and reading the record fails with ERR_NOT_FOUND.
TEST(WinExpire, StaleAfter300Seconds)
{
    fixture::LayOut(fixture::Appliance());
    PQLIBBDB pDb = bdbtest::Open("/tmp/.db.expire");
    ASSERT_NE(pDb, nullptr);
    EXPECT_EQ(QORVWinBdbIsNeedToRebuild(pDb), 1) << "no record: stale";
    void *pValue = nullptr;
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVWinBdbExpireTimeGet(pDb, &pValue), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);
    const struct {
        long age;
        int stale;
    } cases[] = {{0, 0}, {300, 0}, {301, 1}, {-5, 1}};
    for (const auto &c : cases) {
        auto [set, stale] = WithinOneSecond([pDb, &c](time_t now) {
            // Truncated to 32 bits to match the 4-byte record.
            uint32_t stored = static_cast<uint32_t>(now - c.age);
            int ret = bdbtest::Set(pDb, "#QORV@EXPIRE@TIME", Bytes4(stored));
            return std::pair{ret, QORVWinBdbIsNeedToRebuild(pDb)};
        });
        ASSERT_EQ(set, 0);
        EXPECT_EQ(stale, c.stale) << "age " << c.age;
    }
    // On success the caller gets a heap value and frees it here.
    ASSERT_EQ(QORVWinBdbExpireTimeGet(pDb, &pValue), 0);
    free(pValue);
    // A null database answers 0, not stale.
    EXPECT_EQ(QORVWinBdbIsNeedToRebuild(nullptr), 0);
    QLIBCBdbClose(pDb);
}

// With /etc/nsswitch.conf missing, it is first copied from the defaults (and logged). Then winbind
// is appended to passwd, shadow and group only, never hosts. A second add leaves the file as it
// is, and 0 removes the entries again.
TEST(WinNss, WinbindOnAndOff)
{
    fixture::WriteFile("/etc.defaults/nsswitch.conf", "passwd: files\nshadow: files\ngroup: files\nhosts: files dns\n");
    unlink("/etc/nsswitch.conf");
    ASSERT_EQ(WINIWinbindNssSet(1), 0);
    EXPECT_TRUE(fixture::SyslogHas("File /etc/nsswitch.conf is not found, trying to copy from "
                                   "/etc.defaults/nsswitch.conf"));
    EXPECT_EQ(fixture::ReadFile("/etc/nsswitch.conf"),
              "passwd: files winbind\nshadow: files winbind\ngroup: files winbind\nhosts: files dns\n");
    ASSERT_EQ(WINIWinbindNssSet(1), 0);
    EXPECT_EQ(fixture::ReadFile("/etc/nsswitch.conf"),
              "passwd: files winbind\nshadow: files winbind\ngroup: files winbind\nhosts: files dns\n")
        << "a second add changes nothing";
    ASSERT_EQ(WINIWinbindNssSet(0), 0);
    EXPECT_EQ(fixture::ReadFile("/etc/nsswitch.conf"),
              "passwd: files\nshadow: files\ngroup: files\nhosts: files dns\n");
}

// Mode 0 removes the entry even when it comes first with no space after the colon. Mode 1 appends
// to the end of the database's line, skipping comment lines, and does not create a missing line.
// Mode 2 changes nothing. With both files gone, the edit fails with ERR_NOT_EXIST.
TEST(WinNss, LineEdits)
{
    const struct {
        const char *before;
        const char *db;
        int mode;
        const char *after;
    } cases[] = {
        {"passwd:winbind files\n", "passwd", 0, "passwd: files\n"},
        {"passwd: files ldap\n", "passwd", 0, "passwd: files ldap\n"},
        {"passwd: files ldap\n", "passwd", 1, "passwd: files ldap winbind\n"},
        {"# passwd: x\npasswd: files\n", "passwd", 1, "# passwd: x\npasswd: files winbind\n"},
        {"passwd: files\n", "group", 1, "passwd: files\n"},
        {"passwd: files\n", "passwd", 2, "passwd: files\n"},
    };
    for (const auto &c : cases) {
        fixture::WriteFile("/etc/nsswitch.conf", c.before);
        EXPECT_EQ(QORVLDAPNssSet(c.db, "winbind", c.mode), 0) << c.before;
        EXPECT_EQ(fixture::ReadFile("/etc/nsswitch.conf"), c.after) << c.before << " mode " << c.mode;
    }
    unlink("/etc/nsswitch.conf");
    unlink("/etc.defaults/nsswitch.conf");
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVLDAPNssSet("passwd", "winbind", 1), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_EXIST);
}

// Only dc= components count; they are joined with dots and lowercased. A component starting with a
// space ends the name ("example"), an empty one is skipped and one without '=' is ERR_BAD_FORMAT.
// Against 32 bytes, "averyveryverylongdomainname.co" (30 characters plus NUL) fits, while ".comm"
// makes 33 and gives ERR_WIN_BUFFER.
TEST(WinLdap, DistinguishedNames)
{
    const struct {
        const char *dn;
        int ret;
        const char *name;
        int code;
    } cases[] = {
        {"dc=Example,dc=COM", 0, "example.com", 0},
        {"ou=People,DC=corp,dc=example,dc=org", 0, "corp.example.org", 0},
        {"dc=example, dc=com", 0, "example", 0},
        {"ou=People,o=Example", -1, nullptr, ERR_BAD_FORMAT},
        {"", -1, nullptr, ERR_BAD_FORMAT},
        {"dc=example,,dc=com", 0, "example.com", 0},
        {"dc=example,nodelimiter", -1, nullptr, ERR_BAD_FORMAT},
        {"dc=averyveryverylongdomainname,dc=comm", -1, nullptr, ERR_WIN_BUFFER},
        {"dc=averyveryverylongdomainname,dc=co", 0, "averyveryverylongdomainname.co", 0},
    };
    for (const auto &c : cases) {
        char name[32] = {};
        // Cleared per row so each failing row's code comes from its own call.
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVLDAPDNDomainName(c.dn, name, sizeof(name)), c.ret) << c.dn;
        if (c.name) {
            EXPECT_STREQ(name, c.name) << c.dn;
        } else {
            EXPECT_EQ(QLIBCErrGet(), c.code) << c.dn;
        }
    }
    char dc[32];
    // The first dc= value, lowercased, even when an ou= comes before it.
    ASSERT_EQ(QORVLDAPDNDomainComponentGet("ou=x,dc=First,dc=second", dc, sizeof(dc)), 0);
    EXPECT_STREQ(dc, "first");

    // Four-byte buffers: "cn" fits, and "value" is cut to three characters plus NUL.
    char attr[4], val[4];
    ASSERT_EQ(QORVLDAPRDNPairExtract("cn=value", attr, sizeof(attr), val, sizeof(val)), 0);
    EXPECT_STREQ(attr, "cn");
    EXPECT_STREQ(val, "val") << "cut to the buffer";
    // Without '=' the pair is ERR_BAD_FORMAT. The null buffers with size 0 are only passed on this
    // failing path.
    EXPECT_EQ(QORVLDAPRDNPairExtract("novalue", nullptr, 0, nullptr, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_FORMAT);
}

// The base is read from the "base" line, skipping commented lines and blanks or tabs after the
// key, and keeps its case. The domain name is the lowercased dc join. The login suffix is the
// login_suffix value when present, else that domain name.
TEST(WinLdap, BaseDnAndLoginSuffix)
{
    fixture::WriteFile("/usr/qorv/etc/nslcd.conf",
                       "# base dc=commented,dc=out\nuri ldap://x\nbase \t dc=Corp,dc=Example\n");
    char buf[64];
    ASSERT_EQ(QORVLDAPBaseDNGet(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "dc=Corp,dc=Example");
    ASSERT_EQ(QORVLDAPDomainNameGet(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "corp.example");
    ASSERT_EQ(QORVLDAPLoginSuffixGet(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "corp.example") << "no login_suffix: the domain name";
    fixture::WriteFile("/usr/qorv/etc/nslcd.conf", "base dc=a,dc=b\nlogin_suffix\tEXAMPLE\n");
    ASSERT_EQ(QORVLDAPLoginSuffixGet(buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "EXAMPLE");
    EXPECT_EQ(QORVLDAPInfoGetFromConf("/usr/qorv/etc/nslcd.conf", "uri", buf, sizeof(buf)), 0);
    fixture::WriteFile("/usr/qorv/etc/nslcd.conf", "uri x\n");
    // No base line gives -1, and so does a missing file for any key.
    EXPECT_EQ(QORVLDAPBaseDNGet(buf, sizeof(buf)), -1);
    unlink("/usr/qorv/etc/nslcd.conf");
    EXPECT_EQ(QORVLDAPInfoGetFromConf("/usr/qorv/etc/nslcd.conf", "base", buf, sizeof(buf)), -1);
}
