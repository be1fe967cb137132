// Recording 100,000 events with QORVLogSet1 into a 4 MiB ring (which wraps
// about one and a half times) and exporting the log as text, side by side
// with the plainest logger as durable as the ring: a loop that opens a text
// file, takes its flock, appends one line, syncs it (the ring syncs its
// records before the header points at them) and closes it, 100,000 times,
// then `cat` of the file. Both sides write to one tmpfs mounted at "/var/log";
// after each round the output is checked outside the timing. Goal: the
// ratio of the medians at most 3.
// Mounts over "/var/log", so it only runs inside the sandbox.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
            int cb = snprintf(szLine, sizeof(szLine), "1\tInfo\t2026/01/01 00:00:00\tbench\tSYSTEM\tVolume volume%d on "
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

BENCHMARK(BM_QORVLogSet1AndExport)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenFlockWriteCloseAndCat)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 2;
    }
    LayOut();
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        if (double ratio = Ratio(times, "BM_QORVLogSet1AndExport", "BM_OpenFlockWriteCloseAndCat")) {
            printf("ratio QORVLogSet1 + QORVLogExport / open-flock-write-close + cat, 100,000 events (medians): %.2f "
                   "(goal: at most 3)\n",
                   ratio);
        }
    });
}
