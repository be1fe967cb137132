// The read side of the user layer: one user by name (database or name
// service), ids, expiry in local time, lists by kind, counts, valid-user
// lists, the name service's passwd and shadow facts and the Samba hash
// fields.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_accounts.h"
#include "fixture_groups.h"
#include "fixture_share.h"
#include "lock_holder.h"
#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_group.h"
#include "qorv_user.h"
#include "user_records.h"

namespace
{

// Owns one string list for a test: allocated empty and freed on scope exit. Items copies the
// entries in index order, so a whole list can be compared in one expectation, including anything
// pushed before the call under test.
struct ListPtr {
    PQLIBSZLIST p = QLIBCSzListAlloc(0);
    ~ListPtr() { QLIBCSzListFree(p); }
    std::vector<std::string> Items() const
    {
        std::vector<std::string> items;
        for (uint32_t i = 0; i < p->nItem; ++i) {
            items.push_back(QLIBCSzListGet(p, static_cast<int>(i)));
        }
        return items;
    }
};

// Days since the epoch in UTC, the unit of the shadow day fields; SetUp uses it to date dave's
// last password change yesterday.
long Today()
{
    return static_cast<long>(time(nullptr) / 86400);
}

// Each test starts from the default account files plus CORP\dave in both passwd and shadow, with
// SMB off; TearDown calls the same guest-support reset that Unit calls after every layout.
class UserLookup : public testing::Test
{
  protected:
    void SetUp() override
    {
        Unit({});
        files = fixture::DefaultAccountFiles();
        // Known to the name service (the sandbox's files) as well.
        files.passwd += "CORP\\dave:x:5001:5000:Dave:/home/dave:/bin/sh\n";
        files.shadow +=
            "CORP\\dave:$1$dd$0123456789012345678901:" + std::to_string(Today() - 1) + ":5:99999:7::20500:\n";
        fixture::LayOutAccounts(files);
    }
    void TearDown() override { QORVUserGuestSupportReset(); }
    // The unit's info files; a domain member with SMB on when asked.
    void Unit(fixture::KeyValues defaultsInfo, bool blDomainOn = false)
    {
        fixture::Appliance a;
        // With runsamba at no, domain names are dropped from valid-user lists; ValidUserList shows
        // CORP\dave appearing only after Unit(..., true).
        a.info = {{"codepage", "enu"}, {"runsamba", blDomainOn ? "yes" : "no"}, {"ldapbinded", "yes"}};
        a.defaultsInfo = defaultsInfo;
        fixture::LayOut(a);
        fixture::WriteFile("/usr/qorv/etc/smb.conf", "[global]\n\tworkgroup = CORP\n\tsecurity = domain\n");
        fixture::WriteFile("/usr/qorv/etc/private/domain_user", "CORP\\erin:1\n");
        fixture::WriteFile("/usr/qorv/etc/private/ldap_user", "fay@example.com:2\n");
        QORVUserGuestSupportReset();
    }
    // Adds a line to "/etc/passwd" behind the database's back: the file
    // keeps its time, so the database is not rebuilt.
    void AddPasswdLineUnseen(const std::string &line)
    {
        UserPtr u;
        ASSERT_EQ(QORVUserGet("alice", &u.p), 0); // built now
        struct stat st;
        ASSERT_EQ(stat("/etc/passwd", &st), 0);
        fixture::WriteFile("/etc/passwd", fixture::ReadFile("/etc/passwd") + line);
        // Both times are put back as they were before the write, so the database built by the
        // lookup above sees passwd unchanged and is not rebuilt; without that first lookup the
        // build would come after the write and include the new line.
        struct utimbuf times = {st.st_atime, st.st_mtime};
        ASSERT_EQ(utime("/etc/passwd", &times), 0);
    }
    fixture::AccountFiles files;
};

// The POSIX zone whose local time of day now is secondsOfDay, with
// daylight saving time of dstShift seconds in force all year (0: none).
std::string ZoneAt(long secondsOfDay, long dstShift)
{
    long utc = static_cast<long>(time(nullptr) % 86400);
    // The offset east of UTC that turns the UTC time of day into secondsOfDay, folded into
    // 0..86399 because % keeps the sign of a negative difference. Example: at 10:00 UTC (36000),
    // asking for 23:59 (86340) gives east 50340, that is 13 h 59 min.
    long east = ((secondsOfDay - utc) % 86400 + 86400) % 86400;
    auto posix = [](long eastOffset) {
        // POSIX TZ offsets count west of UTC, so the sign flips: an east offset of 50340 prints as
        // -13:59:00.
        long west = -eastOffset;
        char sz[32];
        snprintf(sz, sizeof(sz), "%s%02ld:%02ld:%02ld", west < 0 ? "-" : "+", labs(west) / 3600, labs(west) % 3600 / 60,
                 labs(west) % 60);
        return std::string(sz);
    };
    if (dstShift == 0) {
        return "AAA" + posix(east);
    }
    // Standard time sits dstShift seconds behind the wanted offset and daylight time sits at it,
    // so while daylight time is in force the local time of day is secondsOfDay.
    return "AAA" + posix(east - dstShift) + "BBB" + posix(east) + ",J1/0,J365/25";
}

// The day number of the local date now, in a zone east of UTC by east.
long LocalDay(long secondsOfDay)
{
    long utc = static_cast<long>(time(nullptr) % 86400);
    // The same east as in ZoneAt, added to now before dividing, so the day number is that of the
    // local date rather than the UTC one.
    long east = ((secondsOfDay - utc) % 86400 + 86400) % 86400;
    return (static_cast<long>(time(nullptr)) + east) / 86400;
}

} // namespace

TEST_F(UserLookup, LocalUsersComeFromTheDatabase)
{
    UserPtr u;
    // The name matches regardless of case and comes back as stored.
    ASSERT_EQ(QORVUserGet("ALICE", &u.p), 0);
    EXPECT_STREQ(u.p->szName, "alice");
    EXPECT_EQ(u.p->uid, 1026);
    EXPECT_STREQ(u.p->szMail, "alice@example.com");
    EXPECT_EQ(u.p->iExpireDay, 20000);
    EXPECT_EQ(u.p->iChangeLocked, 1);

    // Known to the name service, not to the database: not found.
    AddPasswdLineUnseen("carol:x:1028:100::/:/bin/sh\n");
    ASSERT_NE(getpwnam("carol"), nullptr);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVUserGet("carol", &u.p), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SUCH_USER);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVUserGet(nullptr, &u.p), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (((void *)0) != szUserName)=[0]"));
}

TEST_F(UserLookup, DomainUsersComeFromTheNameService)
{
    // With SMB on, CORP\dave counts as a domain name and is answered from passwd and shadow, with
    // no mail address and the domain account type.
    Unit({}, true);
    UserPtr u;
    ASSERT_EQ(QORVUserGet("CORP\\dave", &u.p), 0) << std::hex << QLIBCErrGet();
    EXPECT_EQ(u.p->uid, 5001);
    EXPECT_EQ(u.p->gid, 5000);
    EXPECT_STREQ(u.p->szGecos, "Dave");
    EXPECT_STREQ(u.p->szPasswd, "$1$dd$0123456789012345678901");
    EXPECT_EQ(u.p->iExpireDay, 20500);
    EXPECT_EQ(u.p->iChangeLocked, 1) << "changed a day ago, 5 days to wait";
    EXPECT_STREQ(u.p->szMail, "");
    EXPECT_EQ(u.p->iType, QORV_ACCOUNT_DOMAIN);
    int uid = 0, gid = 0;
    ASSERT_EQ(QORVUserGetUGID("CORP\\dave", &uid, &gid), 0);
    EXPECT_EQ(uid, 5001);
    EXPECT_EQ(gid, 5000);

    // The database holds erin (from the domain list); the name service does not.
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVUserGet("CORP\\erin", &u.p), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SUCH_USER);
    // The id lookup fails for erin too, like the full lookup above.
    EXPECT_EQ(QORVUserGetUGID("CORP\\erin", &uid, nullptr), -1);

    // Either out pointer may be null, which leaves that id unasked; both null is refused.
    ASSERT_EQ(QORVUserGetUGID("alice", nullptr, &gid), 0);
    EXPECT_EQ(gid, 100);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVUserGetUGID("alice", nullptr, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST_F(UserLookup, ReadersWaitForAWriter)
{
    // The holder keeps the exclusive user-database lock for a while; the lookup still succeeds,
    // but only after waiting, so the elapsed time must reach 250 ms.
    locktest::Holder writer(QLIB_LOCK_PW | QLIB_LOCK_EXCLUSIVE, 300000);
    auto start = std::chrono::steady_clock::now();
    UserPtr u;
    EXPECT_EQ(QORVUserGet("bob", &u.p), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250))
        << "the lookup waited for the user-database lock";
}

TEST_F(UserLookup, IsExpired)
{
    // 1 means expired, 0 not expired, and -1 a user that does not exist.
    EXPECT_EQ(QORVUserIsExpired("alice"), 1) << "day 20000 is long over";
    EXPECT_EQ(QORVUserIsExpired("bob"), 0);
    EXPECT_EQ(QORVUserIsExpired("nosuchuser"), -1);
}

// An expiry day stays valid through the end of that local date: a day one before today's local
// date is expired at one minute past midnight, and today's is not at one minute to midnight. Each
// zone is written to /etc/TZ with its line feed, and the check must leave that zone in the process
// TZ.
TEST_F(UserLookup, ExpiryEndsAtLocalMidnight)
{
    const struct {
        long secondsOfDay; // local time now
        long dstShift;     // daylight saving time in force, seconds
        long dayOffset;    // the expiry day, from today's local date
        int expired;
    } cases[] = {
        {23 * 3600 + 59 * 60, 0, 0, 0}, // the last minute of the day
        {23 * 3600 + 59 * 60, 0, -1, 1},
        {60, 0, -1, 1}, // the first minute of the next
        {60, 0, 0, 0},
        {12 * 3600, 0, 1, 0},
        // Daylight saving time of half an hour (as on Lord Howe Island):
        // today's daylight offset would end the day 30 minutes early.
        {23 * 3600 + 45 * 60, 1800, 0, 0},
        {15 * 60, 1800, -1, 1},
        // Of two hours: it would end the day an hour late.
        {30 * 60, 7200, -1, 1},
        {23 * 3600 + 30 * 60, 7200, 0, 0},
        // Of the usual hour.
        {23 * 3600 + 50 * 60, 3600, 0, 0},
        {10 * 60, 3600, -1, 1},
    };
    for (const auto &c : cases) {
        std::string zone = ZoneAt(c.secondsOfDay, c.dstShift);
        fixture::WriteFile("/etc/TZ", zone + "\n");
        long day = LocalDay(c.secondsOfDay) + c.dayOffset;
        EXPECT_EQ(QORVUserCheckExpired(static_cast<int>(day)), c.expired)
            << zone << " day " << c.dayOffset << " at " << c.secondsOfDay;
        EXPECT_STREQ(getenv("TZ"), zone.c_str());
    }
    // -1 marks an account with no expiry, which is never expired.
    EXPECT_EQ(QORVUserCheckExpired(-1), 0);
}

TEST_F(UserLookup, ExpiryWithoutAZoneFileUsesTheProcessZone)
{
    // With no /etc/TZ the process zone set here decides, and each check logs one failure line for
    // the TZ variable.
    unlink("/etc/TZ");
    std::string zone = ZoneAt(23 * 3600 + 59 * 60, 0);
    setenv("TZ", zone.c_str(), 1);
    long day = LocalDay(23 * 3600 + 59 * 60);
    EXPECT_EQ(QORVUserCheckExpired(static_cast<int>(day)), 0);
    EXPECT_EQ(QORVUserCheckExpired(static_cast<int>(day - 1)), 1);
    int nLogged = 0;
    for (const std::string &line : fixture::SyslogLines()) {
        nLogged += line.find("Failed to set environment variable: TZ") != std::string::npos;
    }
    EXPECT_EQ(nLogged, 2) << "one line for each call";

    fixture::WriteFile("/etc/TZ", "UTC0"); // no line feed: not taken
    EXPECT_EQ(QORVUserCheckExpired(static_cast<int>(day)), 0);
    // The process TZ stays as it was set above.
    EXPECT_STREQ(getenv("TZ"), zone.c_str());
}

TEST_F(UserLookup, EnumerationByKind)
{
    Unit({}, true);
    fixture::LayOutAccounts(files);
    const struct {
        int mask;
        std::vector<std::string> names;
    } cases[] = {
        {1, {"admin", "alice", "bob", "guest", "sshd"}},
        {2, {"CORP\\dave", "CORP\\erin"}}, // the kind goes by the name alone
        {8, {"fay@example.com"}},
        {10, {"CORP\\dave", "CORP\\erin", "fay@example.com"}},
    };
    // Each call appends after the pushed "before" and returns only how many names it added. Mask
    // 10 is 2|8: the domain names come first, then the mask-8 name.
    for (const auto &c : cases) {
        ListPtr list;
        ASSERT_EQ(QLIBCSzListPush(&list.p, "before"), 0);
        EXPECT_EQ(QORVUserEnum(&list.p, c.mask), static_cast<int>(c.names.size())) << c.mask;
        std::vector<std::string> expected = {"before"};
        expected.insert(expected.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(list.Items(), expected) << "mask " << c.mask;
    }
    // Counts follow the same masks: 1|2|8 = 11 gives 5 local + 2 domain + 1 = 8.
    EXPECT_EQ(QORVUserTotalNum(1), 5);
    EXPECT_EQ(QORVUserTotalNum(11), 8);
    // Mask 0 and masks with the 0x10 bit are refused.
    for (int mask : {0, 0x10, 0x30}) {
        ListPtr list;
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVUserEnum(&list.p, mask), -1) << mask;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << mask;
    }
    QLIBCErrSetCode(0);
    // Mask 4 lists names (see the next test) but has no count.
    EXPECT_EQ(QORVUserTotalNum(4), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST_F(UserLookup, EnumerationOfDomainUsersInShareWriteLists)
{
    Unit({}, true);
    fixture::LayOutAccounts(files);
    fixture::LayOutGroups(fixture::DefaultGroupFiles());
    fixture::FakeTool("/usr/qorv/bin/qorvlogset1");
    fixture::RemoveShareDb();
    // A names a domain user and a local group; B names that user again,
    // then a domain's "domain users", which stands for all of them and ends
    // the scan; C comes after it and is never read.
    fixture::WriteSmbConf("[global]\n\tworkgroup = CORP\n\tsecurity = domain\n"
                          "[A]\n\tpath = /share/MD0_DATA/A\n\twrite list = CORP\\zed,bob,@sales\n"
                          "[B]\n\tpath = /share/MD0_DATA/B\n"
                          "\twrite list = CORP\\zed,@CORP\\domain users,CORP\\yan\n"
                          "[C]\n\tpath = /share/MD0_DATA/C\n\twrite list = CORP\\xia\n");
    const struct {
        int mask;
        std::vector<std::string> names;
    } cases[] = {
        {4, {"CORP\\zed", "CORP\\dave", "CORP\\erin"}},
        {6, {"CORP\\zed", "CORP\\dave", "CORP\\erin", "CORP\\dave", "CORP\\erin"}},
        {5, {"CORP\\zed", "CORP\\dave", "CORP\\erin", "admin", "alice", "bob", "guest", "sshd"}},
    };
    // Mask 4 walks the write lists in share order. A gives CORP\zed (bob and @sales are local). B
    // repeats CORP\zed, which is not added twice, and its domain users group adds the two names
    // mask 2 gives. With 6 those mask-2 names follow again, since no duplicates are removed across
    // kinds; with 5 the local users follow the write-list names.
    for (const auto &c : cases) {
        ListPtr list;
        EXPECT_EQ(QORVUserEnum(&list.p, c.mask), static_cast<int>(c.names.size())) << c.mask;
        EXPECT_EQ(list.Items(), c.names) << "mask " << c.mask;
    }
    // Without "domain users" every share is read, and a local group adds
    // no domain user.
    fixture::WriteSmbConf("[global]\n\tworkgroup = CORP\n\tsecurity = domain\n"
                          "[A]\n\tpath = /share/MD0_DATA/A\n\twrite list = @sales,CORP\\zed\n"
                          "[C]\n\tpath = /share/MD0_DATA/C\n\twrite list = CORP\\xia,CORP\\ZED\n");
    ListPtr list;
    EXPECT_EQ(QORVUserEnum(&list.p, 4), 3);
    // Duplicates are dropped only when spelled the same: CORP\ZED stays beside CORP\zed.
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"CORP\\zed", "CORP\\xia", "CORP\\ZED"}));
}

TEST_F(UserLookup, HiddenAccounts)
{
    // uid 1022 and 1024 and above are listed; 1023 and below are not; the
    // guest account only on a model that has it.
    files.passwd = "root:x:0:0::/:/bin/sh\nlow:x:1021:100::/:/bin/sh\nsshd:x:1022:100::/:/bin/sh\n"
                   "nobody:x:1023:100::/:/bin/sh\nadmin:x:1024:100::/:/bin/sh\nguest:x:1025:100::/:/bin/sh\n"
                   "high:x:4294967295:100::/:/bin/sh\n";
    files.shadow = "";
    fixture::LayOutAccounts(files);
    for (const char *support : {"yes", "no"}) {
        Unit({{"guestsupport", support}});
        ListPtr list;
        EXPECT_GE(QORVUserEnum(&list.p, 1), 0);
        std::vector<std::string> expected = {"admin"};
        if (strcmp(support, "yes") == 0) {
            expected.push_back("guest");
        }
        expected.push_back("high");
        expected.push_back("sshd");
        // Listed names are sorted by name, not by uid, so high (uid 4294967295) comes between
        // guest and sshd; root at uid 0 and low at 1021 stay hidden.
        EXPECT_EQ(list.Items(), expected) << "guestsupport " << support;

        PQORVLOCALUSERINFO pList = nullptr;
        // The node list holds the same names in the same order, and freeing it sets the caller's
        // head pointer to null.
        EXPECT_EQ(QORVLocalUserInfoEnum(&pList), static_cast<int>(expected.size()));
        std::vector<std::string> names;
        for (PQORVLOCALUSERINFO p = pList; p; p = p->pNext) {
            names.push_back(p->szName);
        }
        EXPECT_EQ(names, expected);
        QORVLocalUserInfoFree(&pList);
        EXPECT_EQ(pList, nullptr);
    }
}

TEST_F(UserLookup, LocalUserNodes)
{
    PQORVLOCALUSERINFO pList = nullptr;
    // Five nodes in name order, each carrying its uid and gid; calling free with a null address is
    // accepted as well.
    ASSERT_EQ(QORVLocalUserInfoEnum(&pList), 5);
    const struct {
        const char *name;
        int uid, gid;
    } expected[] = {
        {"admin", 1024, 100}, {"alice", 1026, 100}, {"bob", 1027, 100}, {"guest", 1025, 100}, {"sshd", 1022, 1022}};
    PQORVLOCALUSERINFO p = pList;
    for (const auto &e : expected) {
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->szName, e.name);
        EXPECT_EQ(p->uid, e.uid) << e.name;
        EXPECT_EQ(p->gid, e.gid) << e.name;
        p = p->pNext;
    }
    EXPECT_EQ(p, nullptr);
    QORVLocalUserInfoFree(&pList);
    QORVLocalUserInfoFree(nullptr);
}

TEST_F(UserLookup, RemainingAccounts)
{
    const struct {
        fixture::KeyValues defaultsInfo;
        int remaining;
    } cases[] = {
        {{{"maxaccounts", "100"}}, 95},
        {{}, 0},
        {{{"maxaccounts", ""}}, 0},
        {{{"maxaccounts", "3"}}, 0}, // more users than the model takes: none left
    };
    // Remaining is the model's maxaccounts less the 5 local users, so 100 gives 95. A missing or
    // empty setting gives 0, and a limit below the user count gives 0 rather than a negative
    // number.
    for (const auto &c : cases) {
        Unit(c.defaultsInfo);
        EXPECT_EQ(QORVUserRemainingNum(), c.remaining);
    }
}

TEST_F(UserLookup, ValidUserList)
{
    // Names are matched regardless of case, so alice, ALICE and Alice make one entry in stored
    // case. Unknown names, the empty string and, while SMB is off, CORP\dave are dropped. The
    // array ends at the null entry.
    const char *names[] = {"alice", "ALICE", "Alice", "nobody", "NOBODY", "zed", "bob", "CORP\\dave", "", nullptr};
    char *pOut = nullptr;
    size_t cbOut = 0;
    ASSERT_EQ(QORVUserGetValidUserList(names, &pOut, &cbOut), 0);
    EXPECT_STREQ(pOut, "alice,bob") << "one entry per user, as stored; no domain user while SMB is off";
    // cbOut reports a size of at least the string plus its terminator.
    EXPECT_GE(cbOut, strlen("alice,bob") + 1);

    Unit({}, true);
    ASSERT_EQ(QORVUserGetValidUserList(names, &pOut, &cbOut), 0);
    EXPECT_STREQ(pOut, "alice,bob,CORP\\dave");

    const char *group[] = {"alice", "@sales", nullptr};
    QLIBCErrSetCode(0);
    // Without a group database, an @ name fails the whole call instead of being dropped.
    EXPECT_EQ(QORVUserGetValidUserList(group, &pOut, &cbOut), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_FORMAT) << "a group name needs a group database";

    // A name too long for any account's key names no account: it is
    // dropped like any other unknown name, and the list stands.
    std::string longName(600, 'a');
    const char *none[] = {"zed", longName.c_str(), nullptr};
    ASSERT_EQ(QORVUserGetValidUserList(none, &pOut, &cbOut), 0);
    EXPECT_STREQ(pOut, "");
    free(pOut);
}

TEST_F(UserLookup, ValidUserListWithGroups)
{
    fixture::LayOutGroups(fixture::DefaultGroupFiles());
    PQORVGROUPDB pGroupDB = QORVGroupDBOpen();
    ASSERT_NE(pGroupDB, nullptr);
    PQORVUSERDB pUserDB = QORVUserDBOpen();
    ASSERT_NE(pUserDB, nullptr);
    char *pOut = nullptr;
    size_t cbOut = 0;
    // The comma-separated form with both databases: @SALES and @sales collapse into one entry in
    // stored case, the unknown @nogroup and the empty item are dropped, Bob becomes bob, and
    // CORP\ghost is dropped while SMB is off.
    ASSERT_EQ(
        QORVUserGetValidUserList2("@SALES,@nogroup,alice,,Bob,@sales,CORP\\ghost", &pOut, &cbOut, pGroupDB, pUserDB),
        0);
    EXPECT_STREQ(pOut, "@sales,alice,bob");
    free(pOut);
    QORVUserDBClose(pUserDB);
    QORVGroupDBClose(pGroupDB);
}

TEST_F(UserLookup, ValidUserListTakesStaleDomainNamesAsGiven)
{
    Unit({}, true);
    const char *names[] = {"CORP\\ghost", "CORP\\DAVE", nullptr};
    char *pOut = nullptr;
    size_t cbOut = 0;
    // With SMB on but the domain part stale, domain names pass unchecked: an unknown name stays
    // and CORP\DAVE keeps its capitals.
    ASSERT_EQ(QORVUserGetValidUserList(names, &pOut, &cbOut), 0);
    EXPECT_STREQ(pOut, "CORP\\ghost,CORP\\DAVE") << "the database's domain part has no fresh time";

    // A fresh domain part is asked.
    PQORVUSERDB pUserDB = QORVUserDBOpen();
    ASSERT_NE(pUserDB, nullptr);
    uint32_t now = static_cast<uint32_t>(time(nullptr));
    // Storing the current time under this 17-character key in the pPWDName store makes the domain
    // part fresh; after that the unknown name is dropped and DAVE comes back in stored case.
    ASSERT_EQ(QLIBCBdbSet(pUserDB->pPWDName, "#QORV@EXPIRE@TIME", 17, &now, sizeof(now)), 0);
    ASSERT_EQ(QORVUserDBClose(pUserDB), 0);
    ASSERT_EQ(QORVUserGetValidUserList(names, &pOut, &cbOut), 0);
    EXPECT_STREQ(pOut, "CORP\\dave");
    free(pOut);
}

TEST_F(UserLookup, ValidUserListWithTheFactsOfARun)
{
    Unit({}, true);
    PQORVUSERDB pUserDB = QORVUserDBOpen();
    ASSERT_NE(pUserDB, nullptr);
    QORVVALIDLISTFACTS facts = {};
    // The facts are read once: the SMB state and whether each database's domain part is stale. A
    // null facts pointer is refused.
    ASSERT_EQ(QORVUserValidListFactsGet(pUserDB, nullptr, &facts), 0);
    EXPECT_TRUE(facts.blDomainOn);
    EXPECT_TRUE(facts.blUserDomainStale) << "the domain part has no fresh time";
    EXPECT_FALSE(facts.blGroupDomainStale) << "no group database was given";
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVUserValidListFactsGet(pUserDB, nullptr, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);

    // SMB goes off during the run: the run's lists keep the facts it took,
    // a list asked on its own reads them anew.
    fixture::WriteKeyValues("/etc/qorvinfo.conf", {{"codepage", "enu"}, {"runsamba", "no"}, {"ldapbinded", "yes"}});
    char *pOut = nullptr;
    size_t cbOut = 0;
    // With the facts taken while SMB was on, the run still keeps CORP\ghost; with null facts, or
    // through QORVUserGetValidUserList2, the current off state drops it.
    ASSERT_EQ(QORVUserGetValidUserListWithFacts("CORP\\ghost,alice", &pOut, &cbOut, nullptr, pUserDB, &facts), 0);
    EXPECT_STREQ(pOut, "CORP\\ghost,alice");
    ASSERT_EQ(QORVUserGetValidUserListWithFacts("CORP\\ghost,alice", &pOut, &cbOut, nullptr, pUserDB, nullptr), 0);
    EXPECT_STREQ(pOut, "alice");
    ASSERT_EQ(QORVUserGetValidUserList2("CORP\\ghost,alice", &pOut, &cbOut, nullptr, pUserDB), 0);
    EXPECT_STREQ(pOut, "alice");
    free(pOut);
    QORVUserDBClose(pUserDB);
}

TEST_F(UserLookup, NameServiceFacts)
{
    AddPasswdLineUnseen("carol:x:1028:101:Carol:/home/carol:/bin/sh\n");
    int uid = 0, gid = 0, locked = -1, expire = 0;
    char gecos[16], dir[32], shell[16];
    // Returns 1 when the user is found; any output may be null to skip it, and each string buffer
    // comes with its size.
    ASSERT_EQ(QORVUserInfoGetFromNssByName("carol", &uid, &gid, gecos, sizeof(gecos), dir, sizeof(dir), shell,
                                           sizeof(shell), &locked, &expire),
              1);
    EXPECT_EQ(uid, 1028);
    EXPECT_EQ(gid, 101);
    EXPECT_STREQ(gecos, "Carol");
    EXPECT_STREQ(dir, "/home/carol");
    EXPECT_STREQ(shell, "/bin/sh");
    EXPECT_EQ(locked, 0) << "no shadow entry";
    EXPECT_EQ(expire, 100000);

    ASSERT_EQ(
        QORVUserInfoGetFromNssByName("alice", nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, &locked, &expire),
        1);
    EXPECT_EQ(locked, 1);
    EXPECT_EQ(expire, 20000);

    char tiny[3];
    QLIBCErrSetCode(0);
    // A 3-byte gecos buffer cannot hold Carol plus its terminator, so the call fails with a
    // buffer-size error.
    EXPECT_EQ(QORVUserInfoGetFromNssByName("carol", nullptr, nullptr, tiny, sizeof(tiny), nullptr, 0, nullptr, 0,
                                           nullptr, nullptr),
              -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    QLIBCErrSetCode(0);
    // By name, an unknown user is an error; by uid, below, an unknown uid returns 0.
    EXPECT_EQ(
        QORVUserInfoGetFromNssByName("nosuchuser", &uid, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr),
        -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SUCH_USER);

    char name[16];
    ASSERT_EQ(QORVUserInfoGetFromNssByUid(1026, name, sizeof(name), &gid, nullptr, 0, nullptr, 0, nullptr, 0, &locked,
                                          &expire),
              1);
    EXPECT_STREQ(name, "alice");
    EXPECT_EQ(expire, 20000);
    EXPECT_EQ(QORVUserInfoGetFromNssByUid(4242, name, sizeof(name), nullptr, nullptr, 0, nullptr, 0, nullptr, 0,
                                          nullptr, nullptr),
              0);

    char passwd[64];
    long last = 0, min = 0, max = 0, warn = 0, inactive = 0, expireDay = 0;
    // Returns 1 with the shadow fields for alice, and 0 for carol, who has no shadow line.
    ASSERT_EQ(
        UserInfoGetShadowFromNss("alice", passwd, sizeof(passwd), &last, &min, &max, &warn, &inactive, &expireDay), 1);
    EXPECT_STREQ(passwd, "$1$Ab3De6Gh$ZcdCp7PhwvOzbgDZuoKXe/");
    EXPECT_EQ(last, 19000);
    EXPECT_EQ(min, 100000);
    EXPECT_EQ(max, 99999);
    EXPECT_EQ(warn, 7);
    EXPECT_EQ(inactive, -1);
    EXPECT_EQ(expireDay, 20000);
    EXPECT_EQ(UserInfoGetShadowFromNss("carol", nullptr, 0, &last, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(UserLookup, NameServiceBuffersGrowByName)
{
    std::string gecos(10000, 'g');
    AddPasswdLineUnseen("long:x:1029:100:" + gecos + ":/:/bin/sh\n");
    std::vector<char> out(gecos.size() + 1);
    // By name, the lookup grows its buffer until the 10000-character gecos fits.
    ASSERT_EQ(QORVUserInfoGetFromNssByName("long", nullptr, nullptr, out.data(), out.size(), nullptr, 0, nullptr, 0,
                                           nullptr, nullptr),
              1);
    EXPECT_EQ(std::string(out.data()), gecos);
    // By uid the one buffer of 4096 bytes is all there is.
    QLIBCErrSetCode(0);
    EXPECT_EQ(
        QORVUserInfoGetFromNssByUid(1029, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr),
        -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_EXEC);
    EXPECT_TRUE(fixture::SyslogHas("getpwuid_r [1029] failed."));

    // A domain user with the same long gecos, reached by name through QORVUserGet, also comes back
    // whole.
    files.passwd += "CORP\\long:x:5002:5000:" + gecos + ":/:/bin/sh\n";
    fixture::LayOutAccounts(files);
    UserPtr u;
    ASSERT_EQ(QORVUserGet("CORP\\long", &u.p), 0);
    EXPECT_EQ(std::string(u.p->szGecos), gecos);
}

TEST_F(UserLookup, SambaHashFields)
{
    char lm[33], nt[33];
    // The name matches regardless of case; each field comes back as 32 hex characters plus a
    // terminator.
    ASSERT_EQ(QORVUserSmbHashGet("Alice", lm, sizeof(lm), nt, sizeof(nt)), 0);
    EXPECT_STREQ(lm, "E52CAC67419A9A224A3B108F3FA6CB6D");
    EXPECT_STREQ(nt, "8846F7EAEE8FB117AD06BDD830B7586C");
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVUserSmbHashGet("nosuchuser", lm, sizeof(lm), nt, sizeof(nt)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SUCH_USER);
    char big[64];
    QLIBCErrSetCode(0);
    // A larger buffer is refused as well, not only a smaller one.
    EXPECT_EQ(QORVUserSmbHashGet("alice", big, sizeof(big), nt, sizeof(nt)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << "both buffers hold exactly 33 bytes";
}
