// The ring arithmetic of the event log files, checked byte by byte: where a
// new record goes, which old records give up their room, where the end
// marker lands, and what the header says afterwards; then the size change
// and many writers at once.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_log.h"
#include "log_event.h"
#include "qorv_log.h"

namespace
{

const char *const kSysLog = "/var/log/qorvsys.log";

// The fixed part of a record this process writes: header, program, user.
size_t FixedSize()
{
    return 24 + strlen(program_invocation_short_name) + strlen("tester");
}

void SetRingLimit(long limit)
{
    fixture::WriteFile("/etc/qorvlog.conf",
                       "syslogfile=\"/var/log/qorvsys.log\"\nsyslogfilesize_MAX=\"" + std::to_string(limit) + "\"\n");
    unlink("/etc/qorvsyslog.conf");
    setenv("USERNAME", "tester", 1);
}

// The record QORVLogSet1 writes for a first text of `fill` and three empty
// ones (stored as one blank each), at time t.
fixture::LogRecord NewRecord(size_t cb, uint32_t t)
{
    fixture::LogRecord r;
    r.level = QORV_LOG_WARN;
    r.time = t;
    r.eventId = kEventId;
    r.program = program_invocation_short_name;
    r.user = "tester";
    r.texts[0] = std::string(cb - FixedSize() - 3, 'n');
    r.texts[1] = r.texts[2] = r.texts[3] = " ";
    return r;
}

// An old record of exactly cb bytes, told apart by its tag letter.
std::string Old(char tag, size_t cb)
{
    fixture::LogRecord r;
    r.level = QORV_LOG_INFO;
    r.time = 1600000000;
    r.eventId = 0x11200000u | static_cast<uint32_t>(tag);
    r.program = "prog";
    r.user = "old";
    r.texts[0] = std::string(cb - 31, tag);
    return fixture::LogRecordBytes(r);
}

std::string Zeros(size_t cb)
{
    return std::string(cb, '\0');
}

// Appends a record of cb bytes; returns QORVLogSet1's result and the time
// window it ran in.
int Append(size_t cb, uint32_t *pBefore, uint32_t *pAfter)
{
    *pBefore = static_cast<uint32_t>(time(nullptr));
    int ret = QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_WARN, kEventId, std::string(cb - FixedSize() - 3, 'n').c_str(), "",
                          "", "");
    *pAfter = static_cast<uint32_t>(time(nullptr));
    return ret;
}

struct RingCase {
    const char *name;
    long limit;
    std::string image; // the file before ("" none)
    size_t cbNew;      // the new record's size
    int32_t at;        // where the new record must land
    // The file afterwards, given the new record's bytes.
    std::function<std::string(const std::string &)> expected;
};

std::vector<RingCase> RingCases()
{
    std::vector<RingCase> cases;
    const std::string a = Old('a', 100), b = Old('b', 100), c = Old('c', 100), d = Old('d', 100);

    cases.push_back({"first append to a missing file", 512, "", 100, 16,
                     [](const std::string &rec) { return fixture::LogHeader(16, 116) + rec; }});

    {
        std::string image = fixture::LogHeader(16, 216) + a + b;
        // 294 = 512 - 216 - 2: the record fills the ring to its last two bytes.
        cases.push_back({"exact fit behind the newest record", 512, image, 294, 216,
                         [=](const std::string &rec) { return fixture::LogHeader(16, 510) + a + b + rec; }});
    }
    {
        std::string image = fixture::LogHeader(16, 416) + a + b + c + d;
        // 150 > 512 - 416 - 2: an end marker at 416, a and b give up their
        // room (200 > 150 bytes), the record goes to 16.
        cases.push_back({"full ring: end marker and a write at 16", 512, image, 150, 16, [=](const std::string &rec) {
                             return fixture::LogHeader(216, 166) + rec + image.substr(166, 416 - 166) + Zeros(2);
                         }});
    }
    {
        // Wrapped: the newest records a..d from 16 to 416, the oldest one z
        // last before the end marker at 510.
        std::string z = Old('z', 80);
        std::string image = fixture::LogHeader(430, 416) + a + b + c + d + std::string(14, 'j') + z + Zeros(2);
        // 110 bytes: z's room is not enough, the ring turns over; the record
        // does not fit behind 416 (94 bytes), so an end marker goes to 416
        // and a, then b, give up their room.
        cases.push_back({"wrapped turn-over to 16", 512, image, 110, 16, [=](const std::string &rec) {
                             return fixture::LogHeader(216, 126) + rec + image.substr(126, 416 - 126) + Zeros(2) +
                                    image.substr(418);
                         }});
        // 94 bytes: z's room is still not more than that, the ring turns
        // over, and the record fits behind 416 exactly.
        cases.push_back(
            {"wrapped turn-over with room behind the newest", 512, image, 94, 416, [=](const std::string &rec) {
                 return fixture::LogHeader(16, 510) + a + b + c + d + rec + image.substr(510);
             }});
    }
    {
        std::string image = "XXXX" + std::string(300, 'g');
        // The magic and both offsets are written; the unused word is left.
        cases.push_back({"bad magic starts an empty ring", 512, image, 100, 16, [=](const std::string &rec) {
                             std::string header = fixture::LogHeader(16, 116);
                             return header.substr(0, 4) + image.substr(4, 4) + header.substr(8) + rec +
                                    image.substr(116);
                         }});
    }
    {
        std::string image = fixture::LogHeader(600, 216) + a + b;
        cases.push_back({"oldest offset past the limit", 512, image, 100, 16, [=](const std::string &rec) {
                             return fixture::LogHeader(16, 116) + rec + image.substr(116);
                         }});
        std::string low = fixture::LogHeader(16, 3) + a + b;
        cases.push_back({"next offset below the header", 512, low, 100, 16,
                         [=](const std::string &rec) { return fixture::LogHeader(16, 116) + rec + low.substr(116); }});
    }
    {
        // The record at the oldest offset claims 0 bytes: the drop cannot go
        // on, the ring starts anew after the end marker was written.
        std::string image = fixture::LogHeader(16, 416) + Zeros(100) + b + c + d;
        cases.push_back({"damaged record length while dropping", 512, image, 150, 16, [=](const std::string &rec) {
                             return fixture::LogHeader(16, 166) + rec + image.substr(166, 416 - 166) + Zeros(2);
                         }});
    }
    return cases;
}

TEST(LogRing, AppendsAsTheRingArithmeticSays)
{
    for (const RingCase &c : RingCases()) {
        SCOPED_TRACE(c.name);
        SetRingLimit(c.limit);
        unlink(kSysLog);
        if (!c.image.empty()) {
            fixture::WriteFile(kSysLog, c.image, 0600);
        }
        uint32_t before, after;
        ASSERT_EQ(Append(c.cbNew, &before, &after), 0);
        std::string got = fixture::ReadFile(kSysLog);
        ASSERT_GE(got.size(), static_cast<size_t>(c.at) + 8);
        // The record's time is the clock's at the append.
        uint32_t t = static_cast<unsigned char>(got[c.at + 4]) | static_cast<unsigned char>(got[c.at + 5]) << 8 |
                     static_cast<unsigned char>(got[c.at + 6]) << 16 |
                     static_cast<uint32_t>(static_cast<unsigned char>(got[c.at + 7])) << 24;
        EXPECT_GE(t, before);
        EXPECT_LE(t, after);
        std::string want = c.expected(fixture::LogRecordBytes(NewRecord(c.cbNew, t)));
        EXPECT_EQ(fixture::FirstDifference(got, want), "");
        struct stat st;
        ASSERT_EQ(stat(kSysLog, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

TEST(LogRing, CreatesTheLogWithItsModeAndKeepsTheCallersMask)
{
    SetRingLimit(4096);
    unlink(kSysLog);
    mode_t old = umask(027);
    ASSERT_EQ(QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_INFO, kEventId, "x", "", "", ""), 0);
    EXPECT_EQ(umask(old), 027u) << "the process's file-creation mask was left changed";
    struct stat st;
    ASSERT_EQ(stat(kSysLog, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(LogRing, ARecordThatCannotFitAnEmptyRingLeavesTheLogAlone)
{
    SetRingLimit(512);
    std::string image = fixture::LogHeader(16, 216) + Old('a', 100) + Old('b', 100);
    fixture::WriteFile(kSysLog, image, 0600);
    uint32_t before, after;
    EXPECT_EQ(Append(512 - 16 - 2 + 1, &before, &after), -1);
    EXPECT_EQ(fixture::ReadFile(kSysLog), image);
    // The largest that fits does, in an empty ring of its own.
    EXPECT_EQ(Append(512 - 16 - 2, &before, &after), 0);
    fixture::Ring ring = fixture::ReadRing(kSysLog);
    EXPECT_TRUE(ring.wellFormed);
    ASSERT_EQ(ring.records.size(), 1u);
    EXPECT_EQ(ring.first, 16);
    EXPECT_EQ(ring.next, 510);
}

TEST(LogRing, HugeTextsAreCutAtACharacterBoundary)
{
    SetRingLimit(200000);
    // 70,000 bytes of three-byte characters: the record must stay below
    // 65536 bytes.
    std::string text;
    while (text.size() < 70000) {
        text += "\xe6\x97\xa5";
    }
    ASSERT_EQ(QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_INFO, kEventId, text.c_str(), "short", "", ""), 0);
    fixture::Ring ring = fixture::ReadRing(kSysLog);
    ASSERT_TRUE(ring.wellFormed);
    ASSERT_EQ(ring.records.size(), 1u);
    const fixture::LogRecord &r = ring.records[0];
    EXPECT_EQ(r.texts[1], "short");
    EXPECT_EQ(r.texts[0].size() % 3, 0u) << "a character was split";
    EXPECT_EQ(text.compare(0, r.texts[0].size(), r.texts[0]), 0);
    size_t cb = fixture::LogRecordBytes(r).size();
    EXPECT_LE(cb, 65535u);
    EXPECT_GT(cb, 65535u - 3);
}

// Fills the log (limit 40000) until it has wrapped, then lowers the limit.
TEST(LogRing, ShrinkTo32768LeavesTheNewestRecordsUnwrapped)
{
    SetRingLimit(40000);
    unlink(kSysLog);
    uint32_t before, after;
    fixture::Ring ring;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(Append(100 + (i % 7) * 13, &before, &after), 0);
        ring = fixture::ReadRing(kSysLog);
        if (ring.first > ring.next && ring.bytes.size() > 39000) {
            break;
        }
    }
    ASSERT_GT(ring.first, ring.next) << "the log never wrapped";
    ASSERT_TRUE(ring.wellFormed);
    const std::string wrapped = ring.bytes;

    // The oldest records go until the file is short enough.
    size_t drop = wrapped.size() - 32768, dropped = 0, iKeep = 0;
    while (dropped < drop) {
        dropped += fixture::LogRecordBytes(ring.records[iKeep++]).size();
    }
    std::string kept;
    for (size_t i = iKeep; i < ring.records.size(); ++i) {
        kept += fixture::LogRecordBytes(ring.records[i]);
    }
    ASSERT_EQ(QORVLogChangeSize(32768, QORV_LOG_SYSTEM), 0);
    std::string want = fixture::LogHeader(16, static_cast<int32_t>(16 + kept.size())) + kept;
    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(kSysLog), want), "");
    struct stat st;
    ASSERT_EQ(stat(kSysLog, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // The logging call shrinks before it appends once the settings say so.
    fixture::WriteFile(kSysLog, wrapped, 0600);
    SetRingLimit(32768);
    ASSERT_EQ(Append(50, &before, &after), 0);
    fixture::Ring now = fixture::ReadRing(kSysLog);
    ASSERT_TRUE(now.wellFormed);
    EXPECT_LE(now.bytes.size(), 32768u);
    ASSERT_GE(now.records.size(), 2u);
    EXPECT_EQ(fixture::LogRecordBytes(now.records.back()),
              fixture::LogRecordBytes(NewRecord(50, now.records.back().time)));
    std::string older;
    for (size_t i = 0; i + 1 < now.records.size(); ++i) {
        older += fixture::LogRecordBytes(now.records[i]);
    }
    EXPECT_TRUE(kept.size() >= older.size() && kept.compare(kept.size() - older.size(), older.size(), older) == 0)
        << "the records kept are not the newest ones in their order";
}

TEST(LogRing, ChangeSizeLeavesASmallerOrMissingLogAlone)
{
    unlink(kSysLog);
    EXPECT_EQ(QORVLogChangeSize(1000, QORV_LOG_SYSTEM), 0);
    EXPECT_TRUE(fixture::SyslogHas("QORVLogChangeSize : logfile /var/log/qorvsys.log not existed"));
    EXPECT_EQ(QORVLogChangeSize(1000, QORV_LOG_CURRENT_CONNECTION), 0);
    std::string image = fixture::LogHeader(16, 216) + Old('a', 100) + Old('b', 100);
    fixture::WriteFile(kSysLog, image, 0600);
    EXPECT_EQ(QORVLogChangeSize(216, QORV_LOG_SYSTEM), 0);
    EXPECT_EQ(fixture::ReadFile(kSysLog), image);
    // One byte over: the oldest record goes.
    EXPECT_EQ(QORVLogChangeSize(215, QORV_LOG_SYSTEM), 0);
    EXPECT_EQ(fixture::ReadFile(kSysLog), fixture::LogHeader(16, 116) + Old('b', 100));
}

// A process keeps its log open between events; every way another process
// (or the size change) can change the file is seen by the next event,
// which lands in the file the log's name names, as the ring says.
TEST(LogRing, ALogChangedBetweenEventsIsFoundAgain)
{
    const std::string a = Old('a', 100), b = Old('b', 100);
    const std::string kMoved = "/var/log/qorvsys.moved";
    auto inChild = [](const std::function<void()> &fn) {
        pid_t pid = fork();
        if (pid == 0) {
            fn();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    struct Case {
        const char *what;
        std::function<void()> change;
        int32_t at; // where the new record lands
        std::function<std::string(const std::string &)> expected;
    } cases[] = {
        {"replaced by rename",
         [&] {
             fixture::WriteFile("/var/log/new.log", fixture::LogHeader(16, 216) + a + b, 0600);
             ASSERT_EQ(rename("/var/log/new.log", kSysLog), 0);
         },
         216, [&](const std::string &rec) { return fixture::LogHeader(16, 316) + a + b + rec; }},
        {"removed", [&] { ASSERT_EQ(unlink(kSysLog), 0); }, 16,
         [](const std::string &rec) { return fixture::LogHeader(16, 116) + rec; }},
        {"moved away",
         [&] {
             unlink(kMoved.c_str());
             ASSERT_EQ(rename(kSysLog, kMoved.c_str()), 0);
         },
         16, [](const std::string &rec) { return fixture::LogHeader(16, 116) + rec; }},
        {"truncated to nothing by another process", [&] { inChild([] { (void)truncate(kSysLog, 0); }); }, 16,
         [](const std::string &rec) { return fixture::LogHeader(16, 116) + rec; }},
        {"rewritten in place with another ring by another process",
         [&] {
             inChild([&] {
                 FILE *fp = fopen(kSysLog, "r+");
                 std::string image = fixture::LogHeader(16, 216) + a + b;
                 (void)fwrite(image.data(), 1, image.size(), fp);
                 (void)fclose(fp);
             });
         },
         216, [&](const std::string &rec) { return fixture::LogHeader(16, 316) + a + b + rec; }},
        {"shrunk by the size change of another process",
         [&] {
             fixture::WriteFile(kSysLog, fixture::LogHeader(16, 216) + a + b, 0600);
             // Kept open once more, then replaced by the shrink.
             uint32_t before, after;
             ASSERT_EQ(Append(100, &before, &after), 0);
             inChild([] { (void)QORVLogChangeSize(216, QORV_LOG_SYSTEM); });
         },
         0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetRingLimit(65536);
        unlink(kSysLog);
        uint32_t before, after;
        ASSERT_EQ(Append(100, &before, &after), 0) << "the first event opens the log and keeps it";
        c.change();
        const std::string moved = fixture::Exists(kMoved) ? fixture::ReadFile(kMoved) : "";
        ASSERT_EQ(Append(100, &before, &after), 0);
        std::string got = fixture::ReadFile(kSysLog);
        if (!c.expected) {
            // b and the record kept open are left by the shrink, the new one
            // behind them.
            ASSERT_EQ(got.size(), 16u + 300u);
            EXPECT_EQ(got.substr(0, 16), fixture::LogHeader(16, 316));
            EXPECT_EQ(got.substr(16, 100), b);
            continue;
        }
        ASSERT_GE(got.size(), static_cast<size_t>(c.at) + 8);
        uint32_t t = static_cast<unsigned char>(got[c.at + 4]) | static_cast<unsigned char>(got[c.at + 5]) << 8 |
                     static_cast<unsigned char>(got[c.at + 6]) << 16 |
                     static_cast<uint32_t>(static_cast<unsigned char>(got[c.at + 7])) << 24;
        EXPECT_GE(t, before);
        EXPECT_LE(t, after);
        EXPECT_EQ(fixture::FirstDifference(got, c.expected(fixture::LogRecordBytes(NewRecord(100, t)))), "");
        if (!moved.empty()) {
            EXPECT_EQ(fixture::ReadFile(kMoved), moved) << "the moved log is not written any more";
        }
    }
}

// Several writers append while another process keeps shrinking the log.
// Every append that succeeded must be in the log unless newer records
// pushed it out: the log holds as much as the last size change left plus
// what came after, and a writer's records form an unbroken run ending at
// its last one (the writers run side by side, so the newest records hold
// each writer's last).
TEST(LogRing, WritersAndAShrinkerTogetherLoseNoFinishedAppend)
{
    constexpr int kWriters = 4, kAppends = 500;
    SetRingLimit(65536);
    unlink(kSysLog);
    unlink("/run/writers.go");
    auto waitForGo = [] {
        while (access("/run/writers.go", F_OK) != 0) {
            usleep(1000);
        }
    };
    // No writer runs more than ten appends ahead of another, so the newest
    // records hold every writer's last ones.
    auto *progress = static_cast<std::atomic<int> *>(
        mmap(nullptr, sizeof(std::atomic<int>) * kWriters, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(progress, MAP_FAILED);
    for (int w = 0; w < kWriters; ++w) {
        new (&progress[w]) std::atomic<int>(0);
    }
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            waitForGo();
            int failed = 0;
            for (int i = 0; i < kAppends; ++i) {
                for (int k = 0; k < kWriters; ++k) {
                    while (progress[k].load() < i - 10) {
                        usleep(50);
                    }
                }
                progress[w].store(i + 1);
                std::string text = std::to_string(w) + ":" + std::to_string(i);
                failed += QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_INFO, kEventId, text.c_str(), "", "", "") != 0;
            }
            _exit(failed == 0 ? 0 : 1);
        }
        writers.push_back(pid);
    }
    pid_t shrinker = fork();
    ASSERT_GE(shrinker, 0);
    if (shrinker == 0) {
        waitForGo();
        int failed = 0;
        for (int i = 0; i < 200000 && access("/run/writers.done", F_OK) != 0; ++i) {
            // Below the writers' limit: nearly every append makes the log too large.
            failed += QORVLogChangeSize(30000, QORV_LOG_SYSTEM) != 0;
            usleep(100);
        }
        _exit(failed == 0 ? 0 : 1);
    }
    fixture::WriteFile("/run/writers.go", "");
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an append failed";
    }
    fixture::WriteFile("/run/writers.done", "");
    int status = 0;
    ASSERT_EQ(waitpid(shrinker, &status, 0), shrinker);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a shrink failed";

    fixture::Ring ring = fixture::ReadRing(kSysLog);
    ASSERT_TRUE(ring.wellFormed);
    std::map<int, std::vector<int>> seen;
    for (const fixture::LogRecord &r : ring.records) {
        size_t colon = r.texts[0].find(':');
        ASSERT_NE(colon, std::string::npos) << r.texts[0];
        EXPECT_EQ(r.eventId, kEventId);
        seen[std::stoi(r.texts[0].substr(0, colon))].push_back(std::stoi(r.texts[0].substr(colon + 1)));
    }
    // The last size change left the log just under 30000 bytes, and the
    // appends after it only added to that: a smaller log lost appends.
    size_t cbKept = 0;
    for (const fixture::LogRecord &r : ring.records) {
        cbKept += fixture::LogRecordBytes(r).size();
    }
    EXPECT_GE(cbKept, 30000u - 16 - 100) << "appends were lost to the size change";
    for (int w = 0; w < kWriters; ++w) {
        const std::vector<int> &got = seen[w];
        ASSERT_FALSE(got.empty()) << "writer " << w << " has no record left";
        EXPECT_EQ(got.back(), kAppends - 1) << "writer " << w << " lost its last append";
        for (size_t i = 1; i < got.size(); ++i) {
            EXPECT_EQ(got[i], got[i - 1] + 1) << "writer " << w << " lost append " << got[i - 1] + 1;
        }
    }
    EXPECT_FALSE(fixture::SyslogHas("the log starts anew"));
    for (const std::string &line : fixture::SyslogLines()) {
        EXPECT_TRUE(line.find("logfile") == std::string::npos || line.find("not existed") != std::string::npos) << line;
    }
}

} // namespace
