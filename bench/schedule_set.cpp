// Replacing one job of a 10,000-line "/etc/crontab" with QORVScheduleSet
// (a safe rewrite: temporary file, fsync, rename), side by side with the
// least in-process code doing the same: read the crontab, replace the
// command's line, write a temporary file, fsync it and rename it over the
// crontab. A second line compares with what a shell script would do, "sed
// -i" of the same line, followed by an fsync of the crontab so both sides
// are as durable. Each round writes another minute, so every round changes
// the file; after each round the line is checked outside the timing. Goal:
// the ratio of the medians to the in-process rewrite at most 2.
// Writes "/etc/crontab", so it only runs inside the sandbox.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_main.h"
#include "bench_setup.h"
#include "qorv_sched.h"

extern char **environ;

namespace
{

const char *const kCrontab = "/etc/crontab";
const char *const kCommand = "/usr/qorv/bin/job-05000";
constexpr int kJobs = 10000;

void LayOut()
{
    FILE *fp = fopen(kCrontab, "we");
    if (!fp) {
        perror(kCrontab);
        exit(1);
    }
    (void)fprintf(fp, "SHELL=/bin/sh\nPATH=/sbin:/bin:/usr/sbin:/usr/bin\n");
    for (int i = 0; i < kJobs; ++i) {
        (void)fprintf(fp, "%d\t%d\t*\t*\t%s\troot\t/usr/qorv/bin/job-%05d\n", i % 60, i % 24,
                      i % 7 == 0 ? "*" : "1,3,5", i);
    }
    if (fclose(fp) != 0) {
        perror(kCrontab);
        exit(1);
    }
}

std::string Line(int minute)
{
    return std::to_string(minute) + "\t2\t*\t*\t1,2,3,4,5\troot\t" + kCommand;
}

bool Holds(const std::string &line)
{
    std::ifstream in(kCrontab);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    return s.find("\n" + line + "\n") != std::string::npos && std::count(s.begin(), s.end(), '\n') == kJobs + 2;
}

void BM_QORVScheduleSet(benchmark::State &state)
{
    LayOut();
    int minute = 0;
    for (auto _ : state) {
        minute = (minute + 1) % 60;
        QORVSCHEDULE sched = {};
        sched.iWdayMask = 62;
        sched.iStartHour = sched.iEndHour = 2;
        sched.iMinute = minute;
        (void)snprintf(sched.szCommand, sizeof(sched.szCommand), "%s", kCommand);
        if (QORVScheduleSet(&sched, 0) != 0) {
            state.SkipWithError("QORVScheduleSet failed");
            break;
        }
        state.PauseTiming();
        if (!Holds(Line(minute))) {
            state.SkipWithError("the crontab does not hold the new line");
        }
        state.ResumeTiming();
    }
}

// The command's line is the first one holding the command's text.
void BM_ReadChangeReplace(benchmark::State &state)
{
    LayOut();
    int minute = 0;
    for (auto _ : state) {
        minute = (minute + 1) % 60;
        std::string text = ReadWholeFile(kCrontab);
        size_t at = text.find(kCommand);
        if (at == std::string::npos) {
            state.SkipWithError("the reference found no line");
            break;
        }
        size_t start = text.rfind('\n', at);
        start = start == std::string::npos ? 0 : start + 1;
        size_t end = text.find('\n', at);
        text.replace(start, end == std::string::npos ? std::string::npos : end - start, Line(minute));
        ReplaceFileSynced(kCrontab, text, 0644);
        state.PauseTiming();
        if (!Holds(Line(minute))) {
            state.SkipWithError("the crontab does not hold the new line");
        }
        state.ResumeTiming();
    }
}

void BM_SedAndFsync(benchmark::State &state)
{
    LayOut();
    int minute = 0;
    for (auto _ : state) {
        minute = (minute + 1) % 60;
        std::string script = std::string("s|^.*\troot\t") + kCommand + "$|" + Line(minute) + "|";
        if (Spawn({"sed", "-i", script, kCrontab}) != 0) {
            state.SkipWithError("sed failed");
            break;
        }
        int fd = open(kCrontab, O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fsync(fd) != 0) {
            state.SkipWithError("fsync of the crontab failed");
            break;
        }
        close(fd);
        state.PauseTiming();
        if (!Holds(Line(minute))) {
            state.SkipWithError("the crontab does not hold the new line");
        }
        state.ResumeTiming();
    }
}

BENCHMARK(BM_QORVScheduleSet)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadChangeReplace)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SedAndFsync)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (!RequireSandbox(argv[0])) {
        return 2;
    }
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        if (double ratio = Ratio(times, "BM_QORVScheduleSet", "BM_ReadChangeReplace")) {
            printf("ratio QORVScheduleSet / in-process read, change, write, fsync, rename of a 10,000-line crontab "
                   "(medians): %.2f (goal: at most 2)\n",
                   ratio);
        }
        if (double ratio = Ratio(times, "BM_QORVScheduleSet", "BM_SedAndFsync")) {
            printf("ratio QORVScheduleSet / sed -i + fsync of the same crontab (medians): %.2f\n", ratio);
        }
    });
}
