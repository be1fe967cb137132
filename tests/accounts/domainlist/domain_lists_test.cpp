// The domain's user and group lists fetched in the background from the
// password servers, KDCs, PDC and winbind; the stored join account; the
// administrator groups of [global]; the SID lookups.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_domain.h"
#include "lock_holder.h"
#include "qlib_err.h"
#include "qorv_domainlist.h"

namespace
{

// The Samba configuration that Member writes and the admin-group tests read back; its [public]
// section must survive every rewrite.
constexpr const char *kSmbConf = "/usr/qorv/etc/smb.conf";
// The user list a fetch of list 0 replaces; a fetch of list 1 writes "domain_group" beside it
// instead.
constexpr const char *kUserList = "/usr/qorv/etc/private/domain_user";
// Marker of a running user fetch: FetchAndWait polls for its removal, and Markers checks live,
// dead and linked markers at this path.
constexpr const char *kMarker = "/tmp/domain_user.pid";
// What the fake "net getauthuser" prints: domain, user and password joined by a backslash and "%".
// The password text "Pa55" is later searched for in arguments and syslog.
constexpr const char *kAccount = "EXAMPLE\\joiner%Pa55-w0rd\n";

// Fresh member state for each case: samba on, the private and fake run trees cleared, a [global]
// holding the given lines followed by a [public] share, net answering only getauthuser, and wbinfo
// with no answers.
void Member(const std::string &global)
{
    fixture::Appliance a;
    a.info = {{"runsamba", "yes"}};
    fixture::LayOut(a);
    fixture::RemoveTree("/usr/qorv/etc/private");
    fixture::RemoveTree("/run/fake");
    fixture::WriteFile(kSmbConf, "[global]\n" + global + "[public]\n\tpath=/volume1/public\n");
    fixture::MakeDirs("/usr/qorv/etc/private");
    fixture::DomainTool(fixture::kNet, {{"getauthuser", kAccount, 0}});
    fixture::DomainTool(fixture::kWbinfo, {});
}

// Runs a fetch and waits until its background process removed the marker.
int FetchAndWait(int list)
{
    // The marker follows the list number: 0 selects the user marker, any other value the group
    // marker. The poll allows 500 × 10 ms, about 5 s, and a further 20 ms passes before the caller
    // reads the results.
    int ret = QORVWinGetDomainUG(list);
    const char *marker = list == 0 ? kMarker : "/tmp/domain_group.pid";
    for (int i = 0; i < 500 && fixture::Exists(marker); i++) {
        usleep(10000);
    }
    usleep(20000);
    return ret;
}

// Only listing attempts are kept, in the order net recorded them, so the expected tables leave out
// the account lookups.
std::vector<std::vector<std::string>> ListingCalls()
{
    std::vector<std::vector<std::string>> calls;
    for (auto &call : fixture::ToolCalls(fixture::kNet)) {
        if (call.size() > 0 && call[0] != "getauthuser") {
            calls.push_back(call);
        }
    }
    return calls;
}

} // namespace

TEST(DomainFetch, AdsServersInOrderThenWinbind)
{
    // The second server's ":389" is dropped from the expected "-S" arguments. Every listed server
    // is tried with "-U joiner" before any is tried with "-P".
    Member("\tsecurity=ads\n\trealm=EXAMPLE.COM\n\tworkgroup=EXAMPLE\n\tpassword server=10.0.0.1,10.0.0.2:389\n");
    // No net listing yields an accepted list here, so the winbind output is what must land in the
    // user file.
    fixture::DomainTool(fixture::kWbinfo, {{"--domain=EXAMPLE -u", "EXAMPLE\\alice:1\nEXAMPLE\\bob:2\n", 0}});
    ASSERT_EQ(FetchAndWait(0), 0);
    EXPECT_EQ(fixture::ReadFile(kUserList), "EXAMPLE\\alice:1\nEXAMPLE\\bob:2\n");
    std::vector<std::vector<std::string>> expected = {
        {"ads", "user", "-S", "10.0.0.1", "-U", "joiner"},
        {"ads", "user", "-S", "10.0.0.2", "-U", "joiner"},
        {"ads", "user", "-S", "10.0.0.1", "-P"},
        {"ads", "user", "-S", "10.0.0.2", "-P"},
    };
    EXPECT_EQ(ListingCalls(), expected);
    // The stored account's password reaches net only in its environment.
    auto calls = fixture::ToolCalls(fixture::kNet);
    auto passwords = fixture::ToolPasswords(fixture::kNet);
    ASSERT_EQ(calls.size(), passwords.size());
    for (size_t i = 0; i < calls.size(); i++) {
        // An "-U" call has "-U" at index 4 (ads, user, -S, address, -U); only those calls may
        // carry the password, which the fixture records from the environment, and the others
        // record "-".
        bool withAccount = calls[i].size() > 4 && calls[i][4] == "-U";
        EXPECT_EQ(passwords[i], withAccount ? "Pa55-w0rd" : "-");
        for (const std::string &arg : calls[i]) {
            EXPECT_EQ(arg.find("Pa55"), std::string::npos);
        }
    }
    // The password also must not reach the system log.
    for (const std::string &line : fixture::SyslogLines()) {
        EXPECT_EQ(line.find("Pa55"), std::string::npos) << line;
    }
    EXPECT_FALSE(fixture::Exists(kMarker));
}

TEST(DomainFetch, ServerSources)
{
    const struct {
        const char *global;
        // When set, kdc and pdc become the contents of "kdc_ip" and "pdc_ip"; ports such as ":389"
        // never appear in the expected "-S" arguments.
        const char *kdc, *pdc;
        std::vector<std::vector<std::string>> calls;
    } cases[] = {
        // ADS without a password server: the KDCs, then the domain itself.
        {"\tsecurity=ads\n\trealm=EXAMPLE.COM\n\tworkgroup=EXAMPLE\n",
         "10.0.0.5:389\n10.0.0.6:389\n",
         nullptr,
         {{"ads", "group", "-U", "joiner"},
          {"ads", "group", "-P"},
          {"ads", "group", "-S", "10.0.0.5", "-U", "joiner"},
          {"ads", "group", "-S", "10.0.0.6", "-U", "joiner"},
          {"ads", "group", "-S", "10.0.0.5", "-P"},
          {"ads", "group", "-S", "10.0.0.6", "-P"}}},
        // ADS with "*": listed servers, then the domain without "-S".
        {"\tsecurity=ads\n\trealm=EXAMPLE.COM\n\tworkgroup=EXAMPLE\n\tpassword server=10.0.0.1, *\n",
         nullptr,
         nullptr,
         {{"ads", "group", "-S", "10.0.0.1", "-U", "joiner"},
          {"ads", "group", "-S", "10.0.0.1", "-P"},
          {"ads", "group", "-U", "joiner"},
          {"ads", "group", "-P"}}},
        // NT4-style domain with "*": the PDC.
        {"\tsecurity=domain\n\tworkgroup=NT4DOM\n\tpassword server=*\n",
         nullptr,
         "10.0.0.7:445\n",
         {{"rpc", "group", "-S", "10.0.0.7", "-U", "joiner"}, {"rpc", "group", "-S", "10.0.0.7", "-P"}}},
    };
    // Each case starts clean: the KDC and PDC files are removed and rewritten only as the case
    // asks, wbinfo fails on every call, and an old group list is seeded to show it survives.
    for (const auto &c : cases) {
        Member(c.global);
        fixture::RemoveTree("/usr/qorv/etc/private/kdc_ip");
        fixture::RemoveTree("/usr/qorv/etc/private/pdc_ip");
        if (c.kdc) {
            fixture::WriteFile("/usr/qorv/etc/private/kdc_ip", c.kdc);
        }
        if (c.pdc) {
            fixture::WriteFile("/usr/qorv/etc/private/pdc_ip", c.pdc);
        }
        fixture::DomainTool(fixture::kWbinfo, {{"*", "", 1}});
        fixture::WriteFile("/usr/qorv/etc/private/domain_group", "OLD\\g:1\n");
        ASSERT_EQ(FetchAndWait(1), 0);
        // Every source failed: the old list stays.
        EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/private/domain_group"), "OLD\\g:1\n") << c.global;
        auto calls = ListingCalls();
        EXPECT_EQ(calls, c.calls) << c.global;
        EXPECT_FALSE(fixture::Exists("/tmp/domain_group.pid"));
        struct stat st {
        };
        // No temporary group file named with this process's pid may be left behind after the
        // failed fetch.
        EXPECT_NE(stat(("/usr/qorv/etc/private/domain_group.tmp." + std::to_string(getpid())).c_str(), &st), 0);
    }
}

TEST(DomainFetch, FirstAcceptedListingWins)
{
    Member("\tsecurity=domain\n\tworkgroup=NT4DOM\n\tpassword server=10.0.0.1,10.0.0.2\n");
    // The first server exits 0 but prints nothing, which counts as a failure and is logged. The
    // second server's list is taken, so exactly two listing calls run and no "-P" round follows.
    fixture::DomainTool(fixture::kNet, {{"getauthuser", kAccount, 0},
                                        {"rpc user -S 10.0.0.1 -U joiner", "", 0}, // empty list: not accepted
                                        {"rpc user -S 10.0.0.2 -U joiner", "NT4DOM\\carol:5\n", 0}});
    ASSERT_EQ(FetchAndWait(0), 0);
    EXPECT_EQ(fixture::ReadFile(kUserList), "NT4DOM\\carol:5\n");
    EXPECT_EQ(ListingCalls().size(), 2u);
    EXPECT_TRUE(fixture::SyslogHas("get domain user or group fail, get empty list"));
}

TEST(DomainFetch, Markers)
{
    Member("\tsecurity=domain\n\tworkgroup=NT4DOM\n\tpassword server=10.0.0.1\n");
    fixture::DomainTool(fixture::kNet, {{"getauthuser", kAccount, 0}, {"rpc user *", "NT4DOM\\d:1\n", 0}});
    // A live fetch holds the marker: nothing starts.
    fixture::WriteFile(kMarker, std::to_string(getpid()) + "\n");
    // The marker holds this test's own pid, a live process, so the call returns 0 without starting
    // a fetch. The 100 ms wait gives a wrongly started fetch time to show up in the net calls or
    // the user file.
    EXPECT_EQ(QORVWinGetDomainUG(0), 0);
    usleep(100000);
    EXPECT_TRUE(fixture::Exists(kMarker));
    EXPECT_TRUE(ListingCalls().empty());
    EXPECT_FALSE(fixture::Exists(kUserList));

    // A marker left by a process that is gone does not block.
    pid_t gone = fork();
    if (gone == 0) {
        _exit(0);
    }
    waitpid(gone, nullptr, 0);
    fixture::WriteFile(kMarker, std::to_string(gone) + "\n");
    ASSERT_EQ(FetchAndWait(0), 0);
    EXPECT_EQ(fixture::ReadFile(kUserList), "NT4DOM\\d:1\n");
    EXPECT_FALSE(fixture::Exists(kMarker));

    // A link planted in the marker's place is not followed.
    fixture::WriteFile("/etc/victim", "keep\n");
    // A marker path that is a link to another file: the fetch must neither write through it nor
    // change the file it points to.
    ASSERT_EQ(symlink("/etc/victim", kMarker), 0);
    ASSERT_EQ(FetchAndWait(0), 0);
    EXPECT_EQ(fixture::ReadFile("/etc/victim"), "keep\n");
}

TEST(DomainFetch, BackgroundFetchNeverReturnsIntoTheCaller)
{
    Member("\tsecurity=domain\n\tworkgroup=NT4DOM\n\tpassword server=10.0.0.1\n");
    fixture::DomainTool(fixture::kNet, {{"getauthuser", kAccount, 0}, {"rpc user *", "NT4DOM\\d:1\n", 0}});
    // The forced rebuild and the plain user fetch are both checked for the same rule.
    for (int fForce : {0, 1}) {
        fixture::WriteFile("/run/returned", "");
        unlink(kUserList);
        int ret = fForce ? QORVUserDBDomainRebuild(1) : QORVWinGetDomainUG(0);
        // Whoever gets here appends its pid: only the test itself may.
        FILE *fp = fopen("/run/returned", "a");
        fprintf(fp, "%d\n", getpid());
        fclose(fp);
        EXPECT_GE(ret, 0);
        // Wait for the fetch to finish, up to about 5 s, then allow 100 ms more before the file is
        // compared against this process's pid alone.
        for (int i = 0; i < 500 && fixture::Exists(kMarker); i++) {
            usleep(10000);
        }
        usleep(100000);
        EXPECT_EQ(fixture::ReadFile("/run/returned"), std::to_string(getpid()) + "\n");
        EXPECT_EQ(fixture::ReadFile(kUserList), "NT4DOM\\d:1\n");
    }
}

TEST(DomainFetch, Expiry)
{
    fixture::RemoveTree("/usr/qorv/etc/private");
    fixture::MakeDirs("/usr/qorv/etc/private");
    // A null path and a missing file both count as expired, and a file just written does not.
    EXPECT_EQ(QORVWinIsDomainListExpired(nullptr), 1);
    EXPECT_EQ(QORVWinIsDomainListExpired(kUserList), 1);
    fixture::WriteFile(kUserList, "A\\b:1\n");
    EXPECT_EQ(QORVWinIsDomainListExpired(kUserList), 0);
    for (long offset : {-301L, 400L}) {
        // Access and change times are moved 301 s into the past, then 400 s into the future; both
        // count as expired.
        struct timespec times[2] = {{time(nullptr) + offset, 0}, {time(nullptr) + offset, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, kUserList, times, 0), 0);
        EXPECT_EQ(QORVWinIsDomainListExpired(kUserList), 1) << offset;
    }
}

TEST(DomainLookups, StoredJoinAccount)
{
    const struct {
        std::string line;
        int ret;
        const char *domain, *user, *pass;
    } cases[] = {
        {"EXAMPLE\\joiner%secret\n", 0, "EXAMPLE", "joiner", "secret"},
        {"EXAMPLE\\joiner\n", 0, "EXAMPLE", "joiner", "untouched"},
        {"EXAMPLE\n", 0, "EXAMPLE", "untouched", "untouched"},
        {"EXAMPLE\\joiner%" + std::string(1024, 'p') + "\n", 0, "EXAMPLE", "joiner", nullptr},
        {"EXAMPLE\\joiner%" + std::string(1025, 'p') + "\n", -1, nullptr, nullptr, nullptr},
        {"", -1, nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        Member("\tsecurity=user\n\tworkgroup=W\n");
        fixture::DomainTool(fixture::kNet, {{"getauthuser", c.line, 0}});
        // Each buffer starts as "untouched", so a case can show which parts are left as they were
        // when the line lacks them. The password buffer of 1025 holds 1024 characters plus the
        // NUL, the edge tested by the two long cases.
        char domain[129] = "untouched", user[1025] = "untouched", pass[1025] = "untouched";
        EXPECT_EQ(QORVWinGetWbinfoAuthUser(domain, sizeof(domain), user, sizeof(user), pass, sizeof(pass)), c.ret)
            << c.line.size();
        if (c.domain) {
            EXPECT_STREQ(domain, c.domain);
            EXPECT_STREQ(user, c.user);
        }
        if (c.pass) {
            EXPECT_STREQ(pass, c.pass);
        }
    }
    EXPECT_TRUE(fixture::SyslogHas("get auth user, pass buffer size not enough"));
    EXPECT_TRUE(fixture::SyslogHas("verify auth user fail"));
    // Without the net tool, the lookup fails and logs its own message.
    unlink(fixture::kNet);
    char d[8], u[8], p[8];
    EXPECT_EQ(QORVWinGetWbinfoAuthUser(d, sizeof(d), u, sizeof(u), p, sizeof(p)), -1);
    EXPECT_TRUE(fixture::SyslogHas("get auth user fail"));
}

TEST(DomainLookups, KdcAndPdcFiles)
{
    fixture::MakeDirs("/usr/qorv/etc/private");
    char buf[64];
    // No "kdc_ip" file exists at this point, so the lookup returns -1.
    EXPECT_EQ(QORVWinIGetKDCIP(buf, sizeof(buf)), -1);
    fixture::WriteFile("/usr/qorv/etc/private/kdc_ip", "10.0.0.5:389\n10.0.0.6:389\n");
    ASSERT_EQ(QORVWinIGetKDCIP(buf, sizeof(buf)), 1);
    // The file's lines are joined with commas, and each keeps its own newline.
    EXPECT_STREQ(buf, "10.0.0.5:389\n,10.0.0.6:389\n");
    char small[8];
    // A short buffer still returns 1 and holds the first 7 characters plus the NUL.
    ASSERT_EQ(QORVWinIGetKDCIP(small, sizeof(small)), 1);
    EXPECT_STREQ(small, "10.0.0.");

    const struct {
        const char *content;
        int ret, err;
        const char *ip;
    } cases[] = {
        {"10.0.0.7:445\n", 1, 0, "10.0.0.7"},
        {"192.168.100.200\n", 1, 0, "192.168.100.200"},
        {"1234567890123456\n", -1, ERR_DOMAIN_ADDR_TOO_LONG, nullptr},
        {"", -1, ERR_READ, nullptr},
        {nullptr, -1, ERR_OPEN, nullptr},
    };
    for (const auto &c : cases) {
        unlink("/usr/qorv/etc/private/pdc_ip");
        if (c.content) {
            fixture::WriteFile("/usr/qorv/etc/private/pdc_ip", c.content);
        }
        char ip[16] = {};
        EXPECT_EQ(QORVWinGetPDCIP(ip), c.ret);
        if (c.ip) {
            EXPECT_STREQ(ip, c.ip);
        } else {
            EXPECT_EQ(QLIBCErrGet(), c.err);
        }
    }
}

TEST(DomainAdmins, AdminUsersOfGlobal)
{
    const struct {
        const char *global;
        bool winbind;
        int ret;
        const char *value;
    } cases[] = {
        {"\tsecurity=ads\n\trealm=EXAMPLE.COM\n\tworkgroup=EXAMPLE\n", false, 0,
         "@EXAMPLE\\Enterprise Admins,@EXAMPLE\\Domain Admins"},
        {"\tsecurity=domain\n\tworkgroup=NT4DOM\n", false, 0, "@NT4DOM\\Enterprise Admins,@NT4DOM\\Domain Admins"},
        {"\tsecurity=ads\n\trealm=EXAMPLE.COM\n\tworkgroup=EXAMPLE\n", true, 0,
         "@EXAMPLE\\domain admins,@EXAMPLE\\enterprise admins"},
        {"\tsecurity=user\n\tworkgroup=WORKGROUP\n\tadmin users=@old\n", false, 0, ""},
        {"\tworkgroup=WORKGROUP\n", false, -1, nullptr},
        {"\tsecurity=ads\n\trealm=EXAMPLE.COM\n", false, -1, nullptr},
    };
    for (const auto &c : cases) {
        Member(c.global);
        // With no winbindd pid file, the names are built from the workgroup as "Enterprise
        // Admins", then "Domain Admins". With the pid file, the names come from wbinfo lookups of
        // the domain SID with 512 and 519 appended, in that order.
        unlink("/var/run/winbindd.pid");
        if (c.winbind) {
            fixture::WriteFile("/var/run/winbindd.pid", "1\n");
            fixture::DomainTool(
                fixture::kWbinfo,
                {{"-D EXAMPLE.COM", "Name              : EXAMPLE\nSID               : S-1-5-21-1-2-3\n", 0},
                 {"-s S-1-5-21-1-2-3-512", "EXAMPLE\\domain admins 2\n", 0},
                 {"-s S-1-5-21-1-2-3-519", "EXAMPLE\\enterprise admins 2\n", 0}});
        }
        std::string before = fixture::ReadFile(kSmbConf);
        EXPECT_EQ(QORVGroupAddDomainAdminGrp(), c.ret) << c.global;
        if (c.value) {
            std::string conf = fixture::ReadFile(kSmbConf);
            EXPECT_NE(conf.find(std::string("\tadmin users=") + c.value + "\n"), std::string::npos) << conf;
            EXPECT_NE(conf.find("[public]"), std::string::npos);
        } else {
            // A section without a security key, or ads without a workgroup, returns -1 and leaves
            // the file byte for byte as before.
            EXPECT_EQ(fixture::ReadFile(kSmbConf), before);
        }
    }
}

// Run at every start: the first run adds the value after the keys the
// section holds, in their order; a later run that finds it in place leaves
// the file alone, not even rewritten (same inode and time stamps).
TEST(DomainAdmins, AValueInPlaceLeavesTheFileUntouched)
{
    struct Case {
        const char *global;
        const char *after;
    } cases[] = {
        {"\tworkgroup=CORP\n\tsecurity=ads\n\trealm=CORP.EXAMPLE.COM\n",
         "\tworkgroup=CORP\n\tsecurity=ads\n\trealm=CORP.EXAMPLE.COM\n"
         "\tadmin users=@CORP\\Enterprise Admins,@CORP\\Domain Admins\n"},
        {"\tadmin users=@OLD\\Domain Admins\n\tworkgroup=CORP\n\tsecurity=domain\n",
         "\tadmin users=@CORP\\Enterprise Admins,@CORP\\Domain Admins\n\tworkgroup=CORP\n\tsecurity=domain\n"},
        {"\tsecurity=user\n\tworkgroup=W\n", "\tsecurity=user\n\tworkgroup=W\n\tadmin users=\n"},
    };
    // A missing key is added after the section's last key, and an existing one is replaced where
    // it stands.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.global);
        Member(c.global);
        ASSERT_EQ(QORVGroupAddDomainAdminGrp(), 0);
        const std::string first = fixture::ReadFile(kSmbConf);
        EXPECT_EQ(first, std::string("[global]\n") + c.after + "[public]\n\tpath=/volume1/public\n");
        struct stat before {
        };
        ASSERT_EQ(stat(kSmbConf, &before), 0);
        // The 20 ms pause ensures a rewrite would show as a changed nanosecond time stamp, and a
        // replaced file as a new inode.
        usleep(20000);
        ASSERT_EQ(QORVGroupAddDomainAdminGrp(), 0);
        struct stat after {
        };
        ASSERT_EQ(stat(kSmbConf, &after), 0);
        EXPECT_EQ(fixture::ReadFile(kSmbConf), first);
        EXPECT_EQ(after.st_ino, before.st_ino) << "smb.conf was replaced";
        EXPECT_TRUE(after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec)
            << "smb.conf was written";
    }
}

TEST(DomainAdmins, RefusedGroupNameAndHeldShareLock)
{
    Member("\tsecurity=ads\n\trealm=EXAMPLE.COM\n\tworkgroup=EXAMPLE\n");
    fixture::WriteFile("/var/run/winbindd.pid", "1\n");
    fixture::DomainTool(fixture::kWbinfo, {{"-D EXAMPLE.COM", "SID : S-1-5-21-9\n", 0},
                                           {"-s *-512", "EXAMPLE\\x]\n[evil] 2\n", 0},
                                           {"-s *-519", "EXAMPLE\\ea 2\n", 0}});
    std::string before = fixture::ReadFile(kSmbConf);
    EXPECT_EQ(QORVGroupAddDomainAdminGrp(), -1);
    EXPECT_EQ(fixture::ReadFile(kSmbConf), before);

    // The rewrite waits for the share lock another process holds.
    unlink("/var/run/winbindd.pid");
    {
        // Another holder keeps the smb lock shared while the rewrite, which runs without winbind,
        // must wait for it.
        locktest::Holder holder(QLIB_LOCK_SMB | QLIB_LOCK_SHARED, 1000000);
        struct timespec t0 {
        }, t1{};
        clock_gettime(CLOCK_MONOTONIC, &t0);
        EXPECT_EQ(QORVGroupAddDomainAdminGrp(), 0);
        clock_gettime(CLOCK_MONOTONIC, &t1);
        // The elapsed time in milliseconds is seconds × 1000 plus nanoseconds ÷ 1,000,000; the
        // call must have waited at least 500 ms.
        EXPECT_GE((t1.tv_sec - t0.tv_sec) * 1000 + (t1.tv_nsec - t0.tv_nsec) / 1000000, 500);
    }
    EXPECT_NE(fixture::ReadFile(kSmbConf).find("\tadmin users=@EXAMPLE\\Enterprise Admins"), std::string::npos);
}

TEST(DomainLookups, SidAndNames)
{
    Member("\tsecurity=ads\n\trealm=EXAMPLE.COM\n\tworkgroup=EXAMPLE\n");
    fixture::DomainTool(fixture::kWbinfo, {{"-D EXAMPLE.COM", "Name : EXAMPLE\nSID : S-1-5-21-7\n", 0},
                                           {"-s S-1-5-21-7-500", "EXAMPLE\\administrator 1\n", 0}});
    char sid[64];
    // The SID is taken from the "SID :" line of the "-D" output. A 5-byte buffer cannot hold
    // "S-1-5-21-7" and its NUL, so the next call fails with ERR_NO_SPACE.
    ASSERT_EQ(QORVWinDomSidGet(sid, sizeof(sid)), 1);
    EXPECT_STREQ(sid, "S-1-5-21-7");
    char tiny[5];
    EXPECT_EQ(QORVWinDomSidGet(tiny, sizeof(tiny)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SPACE);
    char name[64];
    // The name is the lookup output without the number that follows it; a SID wbinfo has no answer
    // for returns -1 and is logged.
    ASSERT_EQ(QORVDomainNameGetBySid("S-1-5-21-7-500", name, sizeof(name)), 0);
    EXPECT_STREQ(name, "EXAMPLE\\administrator");
    EXPECT_EQ(QORVDomainNameGetBySid("S-1-5-21-7-501", name, sizeof(name)), -1);
    EXPECT_TRUE(fixture::SyslogHas("Get name fail. sid=S-1-5-21-7-501"));

    // Output with no "SID" line fails with ERR_DOMAIN_NO_SID.
    fixture::DomainTool(fixture::kWbinfo, {{"*", "Name : EXAMPLE\n", 0}});
    EXPECT_EQ(QORVWinDomSidGet(sid, sizeof(sid)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_DOMAIN_NO_SID);

    // With security=user, the call returns 0 rather than a SID or an error.
    Member("\tsecurity=user\n\tworkgroup=W\n");
    EXPECT_EQ(QORVWinDomSidGet(sid, sizeof(sid)), 0);
}
