// Two comparisons of the event log.
//
// Recording: 20,000 events with QORVLogSet1 into the system log (a ring of
// 4 MiB, emptied before each round so no round wraps it), side by side
// with the least in-process code that appends the same record bytes to the
// same ring file with the same locking and durability: the log kept open
// for the round, and per event an exclusive flock, a read of the header,
// the record written behind the newest one, an fsync, the next-write offset
// written, the lock released. After each round the ring is checked outside
// the timing: 20,000 records, the last one byte for byte. Goal: the ratio
// of the medians at most 2.
//
// Recording and export as users know them: 100,000 events with QORVLogSet1
// into the 4 MiB ring (which wraps about one and a half times) and an
// export of the log as text, side by side with the plainest logger as
// durable as the ring: a loop that opens a text file, takes its flock,
// appends one line, syncs it and closes it, 100,000 times, then `cat` of
// the file. After each round the output is checked outside the timing.
// Goal: the ratio of the medians at most 3.
//
// Every side writes to one tmpfs mounted at "/var/log", so it only runs
// inside the sandbox.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_main.h"
#include "bench_setup.h"
#include "qorv_log.h"

extern char **environ;

namespace
{

constexpr int kEvents = 100000;
constexpr int kRecordEvents = 20000;
constexpr uint32_t kEventId = 0x11300005;
const char *const kLog = "/var/log/qorvsys.log";
const char *const kLines = "/var/log/lines.log";
const char *const kOut = "/var/log/out.txt";

void WriteText(const char *szPath, const std::string &text)
{
    std::ofstream out(szPath, std::ios::trunc);
    out << text;
    if (!out) {
        perror(szPath);
        exit(1);
    }
}

void LayOut()
{
    if (mount("tmpfs", "/var/log", "tmpfs", 0, "size=64m") != 0) {
        perror("mount /var/log");
        exit(1);
    }
    WriteText("/etc/qorvlog.conf", "syslogfile=\"/var/log/qorvsys.log\"\nsyslogfilesize_MAX=\"4194304\"\n");
    mkdir("/usr/qorv", 0755);
    mkdir("/usr/qorv/qorvsdk", 0755);
    mkdir("/usr/qorv/qorvsdk/texts", 0755);
    mkdir("/usr/qorv/qorvsdk/texts/enu", 0755);
    WriteText("/usr/qorv/qorvsdk/texts/enu/events",
              "[11000000]\n11000001=Info\n[11300000]\n11300005=Volume @1 on @2 is full\n");
    unlink("/etc/qorvsyslog.conf");
    // The writer's name is looked up once per process; do it before timing.
    unlink(kLog);
    (void)QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_INFO, kEventId, "warm-up", "DS-1", "", "");
}

size_t CountLines(const char *szPath, std::string *pLast)
{
    std::ifstream in(szPath);
    std::string line;
    size_t n = 0;
    while (std::getline(in, line)) {
        *pLast = line;
        ++n;
    }
    return n;
}

void BM_QORVLogSet1AndExport(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        unlink(kLog);
        unlink(kOut);
        state.ResumeTiming();
        char szVolume[32];
        for (int i = 0; i < kEvents; ++i) {
            snprintf(szVolume, sizeof(szVolume), "volume%d", i);
            if (QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_INFO, kEventId, szVolume, "DS-1", "", "") != 0) {
                state.SkipWithError("QORVLogSet1 failed");
                return;
            }
        }
        if (QORVLogExport(QORV_LOG_SYSTEM, kOut, "enu") != 0) {
            state.SkipWithError("QORVLogExport failed");
            return;
        }
        state.PauseTiming();
        // The ring wrapped: it keeps the newest events, the last one last.
        std::string last;
        size_t n = CountLines(kOut, &last);
        if (n < 40000 || n >= static_cast<size_t>(kEvents) ||
            last.find("Volume volume" + std::to_string(kEvents - 1) + " on DS-1 is full") == std::string::npos) {
            state.SkipWithError("the export does not hold the newest events");
        }
        state.ResumeTiming();
    }
}

void BM_OpenFlockWriteCloseAndCat(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        unlink(kLines);
        unlink(kOut);
        state.ResumeTiming();
        char szLine[256];
        for (int i = 0; i < kEvents; ++i) {
            int cb = snprintf(szLine, sizeof(szLine),
                              "1\tInfo\t2026/01/01 00:00:00\tbench\tSYSTEM\tVolume volume%d on "
                              "DS-1 is full\n",
                              i);
            int fd = open(kLines, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(fd, szLine, static_cast<size_t>(cb)) != cb ||
                fsync(fd) != 0) {
                state.SkipWithError("the line loop failed");
                return;
            }
            close(fd);
        }
        if (Spawn({"cat", kLines}, kOut) != 0) {
            state.SkipWithError("cat failed");
            return;
        }
        state.PauseTiming();
        std::string last;
        if (CountLines(kOut, &last) != static_cast<size_t>(kEvents)) {
            state.SkipWithError("cat did not copy every line");
        }
        state.ResumeTiming();
    }
}

// The record QORVLogSet1 stores for the event of volume i: the writer is
// this program, its user root ("SYSTEM"), the texts the volume, "DS-1"
// and two blanks (empty texts are stored as one blank).
std::string RecordBytes(int i, uint32_t t)
{
    const std::string texts[4] = {"volume" + std::to_string(i), "DS-1", " ", " "};
    const std::string program = program_invocation_short_name, user = "SYSTEM";
    std::string rec(24, '\0');
    auto put16 = [&](size_t off, size_t v) {
        rec[off] = static_cast<char>(v & 0xFF);
        rec[off + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](size_t off, uint32_t v) {
        for (int b = 0; b < 4; ++b) {
            rec[off + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
        }
    };
    put16(2, QORV_LOG_INFO);
    put32(4, t);
    put16(8, program.size());
    put16(10, user.size());
    put32(12, kEventId);
    for (int k = 0; k < 4; ++k) {
        put16(16 + 2 * k, texts[k].size());
    }
    rec += program + user + texts[0] + texts[1] + texts[2] + texts[3];
    put16(0, rec.size());
    return rec;
}

uint32_t Get32(const std::string &s, size_t off)
{
    uint32_t v = 0;
    for (int b = 3; b >= 0; --b) {
        v = v << 8 | static_cast<unsigned char>(s[off + b]);
    }
    return v;
}

// The ring holds kRecordEvents records from 16 on, unwrapped, the last one
// the event of the last volume (its time aside).
bool RingHoldsTheRound(const char *szPath)
{
    std::string log = ReadWholeFile(szPath);
    if (log.size() < 16 || log.compare(0, 4, QORV_LOG_MAGIC) != 0 || Get32(log, 8) != 16) {
        return false;
    }
    size_t next = Get32(log, 12), off = 16, last = 0;
    int n = 0;
    while (off < next && off + 2 <= log.size()) {
        size_t cb = static_cast<unsigned char>(log[off]) | static_cast<unsigned char>(log[off + 1]) << 8;
        if (cb < 24 || off + cb > next) {
            return false;
        }
        last = off;
        off += cb;
        ++n;
    }
    if (n != kRecordEvents || off != next) {
        return false;
    }
    std::string want = RecordBytes(kRecordEvents - 1, Get32(log, last + 4));
    return log.compare(last, want.size(), want) == 0 && last + want.size() == next;
}

void BM_QORVLogSet1Record(benchmark::State &state)
{
    char szVolume[32];
    for (auto _ : state) {
        state.PauseTiming();
        unlink(kLog);
        state.ResumeTiming();
        for (int i = 0; i < kRecordEvents; ++i) {
            snprintf(szVolume, sizeof(szVolume), "volume%d", i);
            if (QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_INFO, kEventId, szVolume, "DS-1", "", "") != 0) {
                state.SkipWithError("QORVLogSet1 failed");
                return;
            }
        }
        state.PauseTiming();
        if (!RingHoldsTheRound(kLog)) {
            state.SkipWithError("the ring does not hold the round's events");
        }
        state.ResumeTiming();
    }
}

// The reference's header words, little-endian as the ring keeps them.
bool RingAppend(int fd, const std::string &rec)
{
    char header[16];
    if (flock(fd, LOCK_EX) != 0 || pread(fd, header, sizeof(header), 0) != static_cast<ssize_t>(sizeof(header))) {
        return false;
    }
    std::string h(header, sizeof(header));
    uint32_t next = Get32(h, 12);
    char word[4];
    uint32_t newNext = next + static_cast<uint32_t>(rec.size());
    for (int b = 0; b < 4; ++b) {
        word[b] = static_cast<char>((newNext >> (8 * b)) & 0xFF);
    }
    // The round never fills the ring: the record goes behind the newest.
    bool ok = newNext + QORV_LOG_END_MARK_SIZE <= 4194304 &&
              pwrite(fd, rec.data(), rec.size(), next) == static_cast<ssize_t>(rec.size()) && fsync(fd) == 0 &&
              pwrite(fd, word, sizeof(word), QORV_LOG_OFF_NEXT) == static_cast<ssize_t>(sizeof(word));
    return flock(fd, LOCK_UN) == 0 && ok;
}

void BM_RingAppendReference(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        unlink(kLog);
        state.ResumeTiming();
        int fd = open(kLog, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        std::string empty = std::string(QORV_LOG_MAGIC) + std::string(12, '\0');
        empty[8] = empty[12] = 16;
        if (fd < 0 || pwrite(fd, empty.data(), empty.size(), 0) != static_cast<ssize_t>(empty.size())) {
            state.SkipWithError("the reference's ring cannot be made");
            return;
        }
        for (int i = 0; i < kRecordEvents; ++i) {
            if (!RingAppend(fd, RecordBytes(i, static_cast<uint32_t>(time(nullptr))))) {
                state.SkipWithError("the reference's append failed");
                close(fd);
                return;
            }
        }
        close(fd);
        state.PauseTiming();
        if (!RingHoldsTheRound(kLog)) {
            state.SkipWithError("the reference's ring does not hold the round's events");
        }
        state.ResumeTiming();
    }
}

BENCHMARK(BM_QORVLogSet1Record)->Apply(MillisecondRounds<9>);
BENCHMARK(BM_RingAppendReference)->Apply(MillisecondRounds<9>);
BENCHMARK(BM_QORVLogSet1AndExport)->Apply(MillisecondRounds<5>);
BENCHMARK(BM_OpenFlockWriteCloseAndCat)->Apply(MillisecondRounds<5>);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 2;
    }
    LayOut();
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        if (double ratio = Ratio(times, "BM_QORVLogSet1Record", "BM_RingAppendReference")) {
            printf("ratio QORVLogSet1 / in-process ring append, 20,000 events (medians): %.2f (goal: at most 2)\n",
                   ratio);
        }
        if (double ratio = Ratio(times, "BM_QORVLogSet1AndExport", "BM_OpenFlockWriteCloseAndCat")) {
            printf("ratio QORVLogSet1 + QORVLogExport / open-flock-write-close + cat, 100,000 events (medians): %.2f "
                   "(goal: at most 3)\n",
                   ratio);
        }
    });
}
