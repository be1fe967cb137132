// Blocking an address again with QORVAutoBlockIPAdd on a deny list of
// 100,000 records (the add rewrites the list whole: walk, temporary file,
// fsync, rename), side by side with "cp" of the same list followed by an
// fsync of the copy, the least a rewrite of that file costs. Each round
// renews another address, so every round moves a record to the end; after
// each round the list is checked outside the timing. Goal: the ratio of
// the medians at most 2.
// Writes "/etc/qorvIPs.deny", so it only runs inside the sandbox.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench_main.h"
#include "bench_setup.h"
#include "qorv_firewall.h"

extern char **environ;

namespace
{

const char *const kList = QORV_AUTOBLOCK_DENY_FILE;
const char *const kCopy = "/etc/qorvIPs.deny.copy";
constexpr int kRecords = 100000;

std::string Address(int i) { return "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256); }

void LayOut()
{
    FILE *fp = fopen("/etc/qorvinfo.conf", "we");
    if (!fp) {
        perror("/etc/qorvinfo.conf");
        exit(1);
    }
    (void)fprintf(fp, "autoblock_attempts=\"10\"\nautoblock_attempt_min=\"5\"\nautoblock_expriedday=\"0\"\n");
    fclose(fp);
    std::vector<QORVAUTOBLOCKREC> recs(kRecords);
    uint32_t now = static_cast<uint32_t>(time(nullptr));
    for (int i = 0; i < kRecords; ++i) {
        recs[i].ulTime = now - 1000 + static_cast<uint32_t>(i % 1000);
        std::string ip = Address(i);
        memcpy(recs[i].szIP, ip.c_str(), ip.size());
    }
    fp = fopen(kList, "we");
    if (!fp || fwrite(recs.data(), sizeof(recs[0]), recs.size(), fp) != recs.size() || fclose(fp) != 0) {
        perror(kList);
        exit(1);
    }
}

// The list holds every record once, `ip` last.
bool Holds(const char *szPath, const std::string &ip)
{
    struct stat st;
    if (stat(szPath, &st) != 0 || st.st_size != static_cast<off_t>(kRecords * sizeof(QORVAUTOBLOCKREC))) {
        return false;
    }
    if (ip.empty()) {
        return true;
    }
    QORVAUTOBLOCKREC last = {};
    FILE *fp = fopen(szPath, "re");
    bool ok = fp && fseek(fp, -static_cast<long>(sizeof(last)), SEEK_END) == 0 && fread(&last, sizeof(last), 1, fp) == 1;
    if (fp) {
        fclose(fp);
    }
    return ok && ip == last.szIP;
}

void BM_QORVAutoBlockIPAdd(benchmark::State &state)
{
    LayOut();
    int i = 0;
    for (auto _ : state) {
        std::string ip = Address(i);
        i = (i + 7919) % kRecords;
        if (QORVAutoBlockIPAdd(ip.c_str()) != 0) {
            state.SkipWithError("QORVAutoBlockIPAdd failed");
            break;
        }
        state.PauseTiming();
        if (!Holds(kList, ip)) {
            state.SkipWithError("the list does not hold the renewed address last");
        }
        state.ResumeTiming();
    }
}

void BM_CpAndFsync(benchmark::State &state)
{
    LayOut();
    for (auto _ : state) {
        if (Spawn({"cp", kList, kCopy}) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
        int fd = open(kCopy, O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fsync(fd) != 0) {
            state.SkipWithError("fsync of the copy failed");
            break;
        }
        close(fd);
        state.PauseTiming();
        if (!Holds(kCopy, "")) {
            state.SkipWithError("the copy is not the list");
        }
        state.ResumeTiming();
    }
}

BENCHMARK(BM_QORVAutoBlockIPAdd)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CpAndFsync)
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
        if (double ratio = Ratio(times, "BM_QORVAutoBlockIPAdd", "BM_CpAndFsync")) {
            printf("ratio QORVAutoBlockIPAdd / cp + fsync of a 100,000-record deny list (medians): %.2f (goal: at most "
                   "2)\n",
                   ratio);
        }
    });
}
