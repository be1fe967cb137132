// The deny list: adding and renewing addresses, expiry, record layout and
// address lengths, the window-by-window walk in every mode, and adds from
// several processes at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "deny_list.h"
#include "fixture.h"
#include "qlib_err.h"
#include "qorv_firewall.h"

namespace
{

using denylist::Rec;

// Tests the auto-block deny list: a file of fixed 44-byte records, each a 32-bit time followed by
// 40 bytes of address, read and written here through the denylist helpers. QORVAutoBlockIPAdd
// drops the address's old record, expired records and empty ones, then appends the address with
// its own clock's time. It works through the file denylist::kTmp, which must be gone afterwards.
// AutoBlockIMmapProcess maps the list window by window and hands each record to the function of
// its mode. QORVAutoBlockFileOpen and QORVAutoBlockFileClose take and release the file under
// flock. This helper sets the given expiry days and removes any list.
void LayOutAutoblockList(const std::string &expireDays = "0")
{
    fixture::Appliance a;
    a.info["autoblock_attempts"] = "10";
    a.info["autoblock_attempt_min"] = "5";
    a.info["autoblock_expriedday"] = expireDays;
    fixture::LayOut(a);
    unlink(denylist::kList.c_str());
}

// Returns the permission bits of path, or 0 when stat fails.
mode_t ModeOf(const std::string &path)
{
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(AutoBlockAdd, AMissingListIsCreatedWithOneRecordMode0644)
{
    LayOutAutoblockList();
    // A mask of 0 here and 077 below show that the list gets mode 0644 whatever the caller's mask,
    // and that the add restores the caller's mask.
    mode_t old = umask(0);
    // The record's time must fall between the clock readings taken before and after the add.
    uint32_t before = static_cast<uint32_t>(time(nullptr));
    ASSERT_EQ(QORVAutoBlockIPAdd("192.168.1.20"), 0);
    uint32_t after = static_cast<uint32_t>(time(nullptr));
    EXPECT_EQ(umask(old), 0u) << "the caller's mask comes back";
    std::vector<Rec> recs = denylist::Read();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].ip, "192.168.1.20");
    EXPECT_GE(recs[0].time, before);
    EXPECT_LE(recs[0].time, after);
    // One record takes 44 bytes.
    EXPECT_EQ(fixture::ReadFile(denylist::kList).size(), 44u);
    EXPECT_EQ(ModeOf(denylist::kList), 0644u);
    EXPECT_FALSE(fixture::Exists(denylist::kTmp));

    old = umask(077);
    ASSERT_EQ(QORVAutoBlockIPAdd("192.168.1.21"), 0);
    umask(old);
    EXPECT_EQ(ModeOf(denylist::kList), 0644u) << "readers of other users keep reading the list";
}

TEST(AutoBlockAdd, ReAddingMovesTheRecordToTheEndWithTheNewTime)
{
    LayOutAutoblockList();
    uint32_t now = static_cast<uint32_t>(time(nullptr));
    denylist::Write({{now - 100, "10.0.0.1"}, {now - 90, "10.0.0.2"}, {now - 80, "10.0.0.3"}});
    ASSERT_EQ(QORVAutoBlockIPAdd("10.0.0.2"), 0);
    std::vector<Rec> recs = denylist::Read();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0], (Rec{now - 100, "10.0.0.1"}));
    EXPECT_EQ(recs[1], (Rec{now - 80, "10.0.0.3"}));
    EXPECT_EQ(recs[2].ip, "10.0.0.2");
    EXPECT_GE(recs[2].time, now);
}

TEST(AutoBlockAdd, EmptyRecordsAndAShortTailAreDropped)
{
    LayOutAutoblockList();
    uint32_t now = static_cast<uint32_t>(time(nullptr));
    // A time of 0 and an empty address each mark an empty record, and both are dropped. The short
    // tail past the last whole record is cut, which leaves three 44-byte records.
    denylist::Write({{0, "10.0.0.9"}, {now - 5, "10.0.0.1"}, {now - 4, ""}, {now - 3, "fe80::1"}}, "short tail");
    ASSERT_EQ(QORVAutoBlockIPAdd("10.0.0.5"), 0);
    std::vector<Rec> recs = denylist::Read();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0], (Rec{now - 5, "10.0.0.1"}));
    EXPECT_EQ(recs[1], (Rec{now - 3, "fe80::1"}));
    EXPECT_EQ(recs[2].ip, "10.0.0.5");
    EXPECT_EQ(fixture::ReadFile(denylist::kList).size(), 3 * 44u);
}

// The add takes its own clock: a case is repeated when the second changed
// between the test's clock and the add's.
TEST(AutoBlockAdd, WithOneDayARecordExpiresAt86400SecondsNot86399)
{
    // With one day of expiry, a record aged exactly 86400 seconds is dropped and one aged 86399
    // stays. The one aged 200000 seconds is dropped as well.
    LayOutAutoblockList("1");
    for (int iTry = 0; iTry < 5; ++iTry) {
        uint32_t now = static_cast<uint32_t>(time(nullptr));
        denylist::Write({{now - 86400, "10.0.0.1"}, {now - 86399, "10.0.0.2"}, {now - 200000, "10.0.0.3"}});
        ASSERT_EQ(QORVAutoBlockIPAdd("10.0.0.4"), 0);
        std::vector<Rec> recs = denylist::Read();
        ASSERT_FALSE(recs.empty());
        // Only a try whose added time equals now proves the boundary; otherwise the ages moved by
        // a second.
        if (recs.back().time != now) {
            continue;
        }
        ASSERT_EQ(recs.size(), 2u);
        EXPECT_EQ(recs[0], (Rec{now - 86399, "10.0.0.2"}));
        EXPECT_EQ(recs[1], (Rec{now, "10.0.0.4"}));
        return;
    }
    FAIL() << "the clock moved on in every try";
}

TEST(AutoBlockAdd, WithZeroDaysNothingExpires)
{
    LayOutAutoblockList("0");
    // With 0 days, even records from times 1 and 86400 stay.
    denylist::Write({{1, "10.0.0.1"}, {86400, "10.0.0.2"}});
    ASSERT_EQ(QORVAutoBlockIPAdd("10.0.0.3"), 0);
    std::vector<Rec> recs = denylist::Read();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0], (Rec{1, "10.0.0.1"}));
    EXPECT_EQ(recs[1], (Rec{86400, "10.0.0.2"}));
}

TEST(AutoBlockAdd, AnAddressOf39CharactersFitsAndLongerOnesAreRefused)
{
    LayOutAutoblockList();
    const std::string ip39 = "2001:0db8:85a3:0000:0000:8a2e:0370:7334";
    ASSERT_EQ(ip39.size(), 39u);
    ASSERT_EQ(QORVAutoBlockIPAdd(ip39.c_str()), 0);
    const std::string before = fixture::ReadFile(denylist::kList);
    EXPECT_EQ(denylist::Read().back().ip, ip39);
    // The byte after a 39-character address, at offset 4 + 39 of the record, is a NUL.
    EXPECT_EQ(before[4 + 39], '\0');

    // Forty characters or more are refused with 0x0D00, as is a null address. The list stays byte
    // for byte as it was, and no work file is left.
    const std::string ip40 = ip39 + "1";
    const std::string ip46 = "0000:0000:0000:0000:0000:ffff:192.168.100.200";
    ASSERT_EQ(ip46.size(), 45u);
    for (const std::string &ip : {ip40, ip46, ip46 + "1"}) {
        QLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(QORVAutoBlockIPAdd(ip.c_str()), -1) << ip.size() << " characters";
        EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    }
    QLIBCErrSet(0, nullptr, 0);
    EXPECT_EQ(QORVAutoBlockIPAdd(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    EXPECT_EQ(fixture::ReadFile(denylist::kList), before);
    EXPECT_FALSE(fixture::Exists(denylist::kTmp));
}

// An address is one line wherever it is shown or handed on: one that
// holds a line end is refused before the list is touched.
TEST(AutoBlockAdd, AnAddressHoldingALineEndIsRefused)
{
    LayOutAutoblockList();
    uint32_t now = static_cast<uint32_t>(time(nullptr));
    denylist::Write({{now - 5, "10.0.0.1"}, {now - 4, "10.0.0.2"}});
    const std::string before = fixture::ReadFile(denylist::kList);
    // Each of these holds \n or \r somewhere. Two of them begin with addresses already listed, so
    // a wrongly accepted one would renew a record and change the list.
    for (const char *szIP : {"10.0.0.1\n10.6.6.6", "10.0.0.3\r", "\n", "10.0.0.2\r\nx"}) {
        QLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(QORVAutoBlockIPAdd(szIP), -1) << szIP;
        EXPECT_EQ(QLIBCErrGet(), 0x0D00) << szIP;
        EXPECT_EQ(fixture::ReadFile(denylist::kList), before) << "the list is unchanged after " << szIP;
        EXPECT_FALSE(fixture::Exists(denylist::kTmp));
    }
    EXPECT_FALSE(fixture::SyslogHas("10.6.6.6")) << "a refused address reaches no event or notice";
}

TEST(AutoBlockAdd, RecordsCompareWithinTheirFortyBytes)
{
    LayOutAutoblockList();
    uint32_t now = static_cast<uint32_t>(time(nullptr));
    const std::string full(40, 'a'); // another writer's record without a NUL
    // The 40-byte address with no NUL differs from the 39-character one only in its last byte.
    // Matching must therefore compare all 40 bytes: the 39-character record is renewed and the
    // full one is kept.
    denylist::Write({{now - 2, full}, {now - 1, std::string(39, 'a')}});
    ASSERT_EQ(QORVAutoBlockIPAdd(std::string(39, 'a').c_str()), 0);
    std::vector<Rec> recs = denylist::Read();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0], (Rec{now - 2, full})) << "kept byte for byte";
    EXPECT_EQ(recs[1].ip, std::string(39, 'a'));
}

TEST(AutoBlockAdd, AFailureLeavesTheListAndNoWorkFile)
{
    LayOutAutoblockList();
    uint32_t now = static_cast<uint32_t>(time(nullptr));
    denylist::Write({{now, "10.0.0.1"}});
    const std::string before = fixture::ReadFile(denylist::kList);
    // Without the info file the add cannot read its expiry setting, so it fails before the list is
    // touched.
    unlink("/etc/qorvinfo.conf");
    EXPECT_EQ(QORVAutoBlockIPAdd("10.0.0.2"), -1);
    EXPECT_EQ(fixture::ReadFile(denylist::kList), before);
    EXPECT_FALSE(fixture::Exists(denylist::kTmp));
    EXPECT_TRUE(fixture::SyslogHas("Fail to get original auto block configuration"));
}

TEST(AutoBlockAdd, AWorkFileLeftOrALinkAtItsNameIsReplacedNotFollowed)
{
    LayOutAutoblockList();
    fixture::WriteFile("/etc/victim", "keep me");
    // A link at the work file's name points at another file. The add must not write through it:
    // the target keeps its text, and the list ends up a regular file holding the one record.
    ASSERT_EQ(symlink("/etc/victim", denylist::kTmp.c_str()), 0);
    ASSERT_EQ(QORVAutoBlockIPAdd("10.0.0.7"), 0);
    EXPECT_EQ(fixture::ReadFile("/etc/victim"), "keep me");
    ASSERT_EQ(denylist::Read().size(), 1u);
    struct stat st = {};
    ASSERT_EQ(lstat(denylist::kList.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(AutoBlockAdd, AListOf4097RecordsIsWalkedWhole)
{
    LayOutAutoblockList();
    uint32_t now = static_cast<uint32_t>(time(nullptr));
    std::vector<Rec> recs;
    // 4097 records fill one window of 4096 plus one record of the next. Address i is
    // 10.1.(i/256).(i%256), so i = 4096 gives 10.1.16.0.
    for (int i = 0; i < 4097; ++i) {
        recs.push_back({now - 10, "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256)});
    }
    denylist::Write(recs);
    ASSERT_EQ(QORVAutoBlockIPAdd("10.1.16.0"), 0) << "the record in the last window";
    std::vector<Rec> after = denylist::Read();
    ASSERT_EQ(after.size(), 4097u) << "renewed, not added twice";
    EXPECT_EQ(after[4095], recs[4095]);
    EXPECT_EQ(after[4096].ip, "10.1.16.0");
    EXPECT_GE(after[4096].time, now);

    // The last record of the first window and the first record of the next
    // one: the records around them are copied whole, in order.
    ASSERT_EQ(QORVAutoBlockIPAdd(recs[4095].ip.c_str()), 0);
    ASSERT_EQ(QORVAutoBlockIPAdd(recs[0].ip.c_str()), 0);
    after = denylist::Read();
    ASSERT_EQ(after.size(), 4097u);
    std::vector<Rec> expected(recs.begin() + 1, recs.begin() + 4095);
    expected.push_back(after[4094]);
    EXPECT_EQ(after[4094].ip, "10.1.16.0");
    EXPECT_EQ(std::vector<Rec>(after.begin(), after.begin() + 4095), expected);
    EXPECT_EQ(after[4095].ip, recs[4095].ip);
    EXPECT_EQ(after[4096].ip, recs[0].ip);
}

// Several processes block addresses at once, some of them the same: every
// address ends up in the list exactly once.
TEST(AutoBlockAdd, ConcurrentAddsLeaveEachAddressOnce)
{
    LayOutAutoblockList();
    // Four processes each add four addresses of their own and the four shared 10.3.0.x addresses,
    // 32 adds in all. The list must end with 16 + 4 = 20 distinct addresses, each listed once.
    const int kProcs = 4, kAdds = 4;
    std::vector<pid_t> pids;
    for (int p = 0; p < kProcs; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failed = 0;
            for (int i = 0; i < kAdds; ++i) {
                failed += QORVAutoBlockIPAdd(("10.2." + std::to_string(p) + "." + std::to_string(i)).c_str()) != 0;
                failed += QORVAutoBlockIPAdd(("10.3.0." + std::to_string(i)).c_str()) != 0;
            }
            // The child's exit status is its count of failed adds, so 0 means every add succeeded.
            _exit(failed);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an add failed";
    }
    std::map<std::string, int> count;
    for (const Rec &r : denylist::Read()) {
        ++count[r.ip];
    }
    EXPECT_EQ(count.size(), static_cast<size_t>(kProcs * kAdds + kAdds));
    for (const auto &[ip, n] : count) {
        EXPECT_EQ(n, 1) << ip;
    }
    EXPECT_FALSE(fixture::Exists(denylist::kTmp));
}

// Builds a read-only walk with a shared read mapping and a shared non-blocking lock. It uses a
// non-zero llSize, since the walk refuses 0, and a clock of 1000000 with no expiry.
QORVAUTOBLOCKWALK Walk(int nMode, int64_t llStart = 0)
{
    QORVAUTOBLOCKWALK walk = {};
    walk.nProt = PROT_READ;
    walk.nMapFlags = MAP_SHARED;
    walk.nMode = nMode;
    walk.nLockOp = LOCK_SH | LOCK_NB;
    walk.nOpenFlags = O_RDONLY;
    walk.llSize = 1;
    walk.llStart = llStart;
    walk.ulNow = 1000000;
    walk.ulExpire = 0;
    walk.szPath = QORV_AUTOBLOCK_DENY_FILE;
    return walk;
}

std::vector<std::string> g_visited;
// Records each visited address, read within its 40 bytes, and returns 1 to end the walk once it
// equals the address in pArg.
int Visit(int, QORVAUTOBLOCKREC *pRec, void *pArg)
{
    g_visited.emplace_back(pRec->szIP, strnlen(pRec->szIP, sizeof(pRec->szIP)));
    return pArg && g_visited.back() == static_cast<const char *>(pArg) ? 1 : 0;
}

// Returns n records named ip0, ip1 and so on, with times counting up from 1000.
std::vector<Rec> Numbered(int n)
{
    std::vector<Rec> recs;
    for (int i = 0; i < n; ++i) {
        recs.push_back({static_cast<uint32_t>(1000 + i), "ip" + std::to_string(i)});
    }
    return recs;
}

TEST(AutoBlockWalk, WindowsAndTheStartOffset)
{
    LayOutAutoblockList();
    denylist::Write(Numbered(4097), "tail");
    // llStart is a byte offset, and a record is walked when its end is at or past it. Start 44
    // still includes ip0, which ends at 44, while start 45 begins with ip1. A start past the last
    // record's end visits nothing.
    const struct {
        int64_t llStart;
        size_t cVisited;
        std::string first;
    } cases[] = {
        {0, 4097, "ip0"},
        {44, 4097, "ip0"}, // the first record ends at 44
        {45, 4096, "ip1"},
        {4096 * 44, 2, "ip4095"},     // the last record of the full window ends there
        {4096 * 44 + 1, 1, "ip4096"}, // only the last window
        {4097 * 44 + 1, 0, ""},
    };
    for (const auto &c : cases) {
        g_visited.clear();
        QORVAUTOBLOCKWALK walk = Walk(QORV_AUTOBLOCK_WALK_CALLER, c.llStart);
        walk.pfnRec = Visit;
        EXPECT_EQ(AutoBlockIMmapProcess(&walk, -1, nullptr), 0);
        EXPECT_EQ(g_visited.size(), c.cVisited) << "start " << c.llStart;
        if (!g_visited.empty()) {
            EXPECT_EQ(g_visited[0], c.first) << "start " << c.llStart;
        }
    }
    g_visited.clear();
    QORVAUTOBLOCKWALK walk = Walk(QORV_AUTOBLOCK_WALK_CALLER);
    walk.pfnRec = Visit;
    // Visit returns 1 at ip5, the sixth record, and the walk passes that 1 back.
    EXPECT_EQ(AutoBlockIMmapProcess(&walk, -1, const_cast<char *>("ip5")), 1) << "a 1 ends the walk";
    EXPECT_EQ(g_visited.size(), 6u);
}

TEST(AutoBlockWalk, FindClearAndCopyModes)
{
    LayOutAutoblockList();
    // The address b appears twice. The record old has time 10, which is expired at now 1050 with
    // an expiry of 100.
    denylist::Write({{1000, "a"}, {1001, "b"}, {10, "old"}, {1002, "c"}, {1003, "b"}});
    QORVAUTOBLOCKWALK walk = Walk(QORV_AUTOBLOCK_WALK_FIND);
    walk.ulNow = 1050;
    walk.ulExpire = 100;
    EXPECT_EQ(AutoBlockIMmapProcess(&walk, -1, const_cast<char *>("b")), 1);
    EXPECT_EQ(AutoBlockIMmapProcess(&walk, -1, const_cast<char *>("old")), 0) << "an expired record is passed over";
    walk.ulExpire = 0;
    EXPECT_EQ(AutoBlockIMmapProcess(&walk, -1, const_cast<char *>("old")), 1);

    FILE *out = tmpfile();
    ASSERT_NE(out, nullptr);
    walk = Walk(QORV_AUTOBLOCK_WALK_COPY_EXCEPT);
    // Copy-except writes every record except the given address to the output. It returns 0 when
    // the address was found and 1 when nothing matched. The list form leaves out every listed
    // address, so the three runs add up to the bytes expected below.
    EXPECT_EQ(AutoBlockIMmapProcess(&walk, fileno(out), const_cast<char *>("b")), 0);
    EXPECT_EQ(AutoBlockIMmapProcess(&walk, fileno(out), const_cast<char *>("zz")), 1);
    char *rgszIP[] = {const_cast<char *>("a"), const_cast<char *>("c"), nullptr};
    walk = Walk(QORV_AUTOBLOCK_WALK_COPY_EXCEPT_LIST);
    EXPECT_EQ(AutoBlockIMmapProcess(&walk, fileno(out), rgszIP), 0);
    std::string copied(ftell(out), '\0');
    rewind(out);
    ASSERT_EQ(fread(copied.data(), 1, copied.size(), out), copied.size());
    fclose(out);
    EXPECT_EQ(copied, denylist::Bytes({{1000, "a"}, {10, "old"}, {1002, "c"}}) +
                          denylist::Bytes({{1000, "a"}, {1001, "b"}, {10, "old"}, {1002, "c"}, {1003, "b"}}) +
                          denylist::Bytes({{1001, "b"}, {10, "old"}, {1003, "b"}}));

    // Clearing needs a writable mapping, a read-write open and an exclusive lock. Each b record is
    // zeroed in place, so the list keeps its five slots.
    walk = Walk(QORV_AUTOBLOCK_WALK_CLEAR);
    walk.nProt = PROT_READ | PROT_WRITE;
    walk.nOpenFlags = O_RDWR;
    walk.nLockOp = LOCK_EX | LOCK_NB;
    EXPECT_EQ(AutoBlockIMmapProcess(&walk, -1, const_cast<char *>("b")), 0);
    EXPECT_EQ(denylist::Read(), (std::vector<Rec>{{1000, "a"}, {0, ""}, {10, "old"}, {1002, "c"}, {0, ""}}));
}

TEST(AutoBlockWalk, BadParametersAreRefused)
{
    LayOutAutoblockList();
    denylist::Write({{1000, "a"}});
    const std::string before = fixture::ReadFile(denylist::kList);
    QORVAUTOBLOCKWALK walk = Walk(QORV_AUTOBLOCK_WALK_FIND);
    QLIBCErrSet(0, nullptr, 0);
    // Each bad parameter is refused with -1, and the list is left as it was. A missing list fails
    // with 0x0700 instead.
    EXPECT_EQ(AutoBlockIMmapProcess(nullptr, -1, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    walk.llSize = 0;
    EXPECT_EQ(AutoBlockIMmapProcess(&walk, -1, const_cast<char *>("a")), -1);
    walk.llSize = 1;
    EXPECT_EQ(AutoBlockIMmapProcess(&walk, -1, nullptr), -1) << "mode 4 needs an address";
    walk.nMode = 5;
    EXPECT_EQ(AutoBlockIMmapProcess(&walk, -1, const_cast<char *>("a")), -1);
    walk.nMode = QORV_AUTOBLOCK_WALK_COPY_EXCEPT;
    EXPECT_EQ(AutoBlockIMmapProcess(&walk, -1, const_cast<char *>("a")), -1) << "mode 1 needs an output";
    walk.nMode = QORV_AUTOBLOCK_WALK_CLEAR;
    EXPECT_EQ(AutoBlockIMmapProcess(&walk, -1, const_cast<char *>("a")), -1) << "clearing needs a writable mapping";
    walk.nMode = QORV_AUTOBLOCK_WALK_CALLER;
    EXPECT_EQ(AutoBlockIMmapProcess(&walk, -1, nullptr), -1) << "mode 0 needs a function";
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    EXPECT_EQ(fixture::ReadFile(denylist::kList), before);
    EXPECT_TRUE(fixture::SyslogHas("Bad parameters"));

    unlink(denylist::kList.c_str());
    walk.nMode = QORV_AUTOBLOCK_WALK_FIND;
    EXPECT_EQ(AutoBlockIMmapProcess(&walk, -1, const_cast<char *>("a")), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0700);
}

TEST(AutoBlockFile, OpenWaitsForAnotherHolderAndCloseUnlocks)
{
    LayOutAutoblockList();
    denylist::Write({{1000, "a"}});
    // The test locks the file and then forks. The child shares the descriptor and therefore the
    // lock, and holds it for about 1.2 seconds until it exits.
    int fdHeld = open(denylist::kList.c_str(), O_RDONLY);
    ASSERT_GE(fdHeld, 0);
    ASSERT_EQ(flock(fdHeld, LOCK_EX), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        usleep(1200 * 1000);
        _exit(0); // the lock goes with the child's copy of the descriptor
    }
    close(fdHeld);
    time_t start = time(nullptr);
    // The non-blocking lock is taken only after the child exits, so at least a second passes
    // before the open returns.
    int fd = QORVAutoBlockFileOpen(denylist::kList.c_str(), O_RDONLY, LOCK_EX | LOCK_NB);
    ASSERT_GE(fd, 0);
    EXPECT_GE(time(nullptr) - start, 1) << "taken only once the holder let go";
    int status = 0;
    waitpid(pid, &status, 0);
    int fdOther = open(denylist::kList.c_str(), O_RDONLY);
    // While fd is open, another descriptor cannot lock the file; after QORVAutoBlockFileClose it
    // can.
    EXPECT_NE(flock(fdOther, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(QORVAutoBlockFileClose(fd), 0);
    EXPECT_EQ(flock(fdOther, LOCK_EX | LOCK_NB), 0);
    close(fdOther);
    // Close returns a negative descriptor as its result.
    EXPECT_EQ(QORVAutoBlockFileClose(-7), -7);

    QLIBCErrSet(0, nullptr, 0);
    // A missing file gives 0x0700 and a null path 0x0D00. A bad flags value or a bad lock value
    // also fails.
    EXPECT_EQ(QORVAutoBlockFileOpen("/etc/none", O_RDONLY, LOCK_SH), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0700);
    EXPECT_EQ(QORVAutoBlockFileOpen(nullptr, O_RDONLY, LOCK_SH), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    EXPECT_EQ(QORVAutoBlockFileOpen("/etc/none", -1, LOCK_SH), -1);
    EXPECT_EQ(QORVAutoBlockFileOpen("/etc/none", O_RDONLY, -1), -1);

    // A link refused by O_NOFOLLOW or a name taken for O_EXCL fails the
    // first try (0x0900), not the thirtieth (0x0400).
    ASSERT_EQ(symlink(denylist::kList.c_str(), "/tmp/list.link"), 0);
    EXPECT_EQ(QORVAutoBlockFileOpen("/tmp/list.link", O_RDONLY | O_NOFOLLOW, LOCK_SH), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0900);
    EXPECT_EQ(QORVAutoBlockFileOpen(denylist::kList.c_str(), O_RDWR | O_CREAT | O_EXCL, LOCK_EX), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0900);
}

TEST(AutoBlockRecord, RecordFunctionsOfTheModes)
{
    LayOutAutoblockList();
    FILE *out = tmpfile();
    ASSERT_NE(out, nullptr);
    QORVAUTOBLOCKREC rec = {1000, "10.0.0.1"};
    // Copy-except returns 2 for the matching record and does not write it. For another address it
    // writes the record and returns 0. The list form also skips a listed address, so the file
    // holds one 44-byte record.
    EXPECT_EQ(AutoBlockIRecCopyExcept(fileno(out), &rec, const_cast<char *>("10.0.0.1")), 2);
    EXPECT_EQ(AutoBlockIRecCopyExcept(fileno(out), &rec, const_cast<char *>("10.0.0.2")), 0);
    char *rgszIP[] = {const_cast<char *>("10.0.0.1"), nullptr};
    EXPECT_EQ(AutoBlockIRecCopyExceptList(fileno(out), &rec, rgszIP), 0);
    EXPECT_EQ(ftell(out), 44);
    // A write to descriptor -1 cannot succeed, and a record that cannot be copied makes the call
    // return -1.
    EXPECT_EQ(AutoBlockIRecCopyExcept(-1, &rec, const_cast<char *>("x")), -1) << "a lost record is a failure";
    fclose(out);
    EXPECT_EQ(AutoBlockIRecFind(-1, &rec, const_cast<char *>("10.0.0.1")), 1);
    EXPECT_EQ(AutoBlockIRecFind(-1, &rec, const_cast<char *>("10.0.0.11")), 0);
    // Clear leaves a record of another address untouched and zeroes the whole matching record, its
    // time included.
    EXPECT_EQ(AutoBlockIRecClear(-1, &rec, const_cast<char *>("10.0.0.11")), 0);
    EXPECT_EQ(rec.ulTime, 1000u);
    EXPECT_EQ(AutoBlockIRecClear(-1, &rec, const_cast<char *>("10.0.0.1")), 0);
    QORVAUTOBLOCKREC empty = {};
    EXPECT_EQ(memcmp(&rec, &empty, sizeof(rec)), 0);
}

} // namespace
