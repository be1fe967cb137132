// Blocking an address again with QORVAutoBlockIPAdd on a deny list of
// 100,000 records (the add rewrites the list whole: walk, temporary file,
// fsync, rename), side by side with the least in-process code doing the
// same: read the list, drop the address's record (and any empty one), put
// the new record last, write a temporary file, fsync it and rename it over
// the list. A second line compares with "cp" of the same list followed by
// an fsync of the copy, the tool users know. Each round renews another
// address, so every round moves a record to the end; after each round the
// list is checked outside the timing. Goal: the ratio of the medians to
// the in-process rewrite at most 2.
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

std::string Address(int i)
{
    return "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
}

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
    bool ok =
        fp && fseek(fp, -static_cast<long>(sizeof(last)), SEEK_END) == 0 && fread(&last, sizeof(last), 1, fp) == 1;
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

// The same renewal as the least in-process code: nothing expires (expiry
// days 0), so every record but the address's and the empty ones stays.
void BM_ReadChangeReplace(benchmark::State &state)
{
    LayOut();
    int i = 0;
    for (auto _ : state) {
        std::string ip = Address(i);
        i = (i + 7919) % kRecords;
        // The records kept close up in place behind each other.
        std::string list = ReadWholeFile(kList);
        size_t cbKept = 0;
        for (size_t off = 0; off + sizeof(QORVAUTOBLOCKREC) <= list.size(); off += sizeof(QORVAUTOBLOCKREC)) {
            QORVAUTOBLOCKREC rec;
            memcpy(&rec, list.data() + off, sizeof(rec));
            if (rec.ulTime != 0 && rec.szIP[0] != '\0' && strncmp(rec.szIP, ip.c_str(), sizeof(rec.szIP)) != 0) {
                if (cbKept != off) {
                    memmove(list.data() + cbKept, list.data() + off, sizeof(rec));
                }
                cbKept += sizeof(rec);
            }
        }
        list.resize(cbKept);
        QORVAUTOBLOCKREC rec = {};
        rec.ulTime = static_cast<uint32_t>(time(nullptr));
        memcpy(rec.szIP, ip.c_str(), ip.size());
        list.append(reinterpret_cast<const char *>(&rec), sizeof(rec));
        ReplaceFileSynced(kList, list, 0644);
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
BENCHMARK(BM_ReadChangeReplace)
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
        if (double ratio = Ratio(times, "BM_QORVAutoBlockIPAdd", "BM_ReadChangeReplace")) {
            printf("ratio QORVAutoBlockIPAdd / in-process read, change, write, fsync, rename of a 100,000-record deny "
                   "list (medians): %.2f (goal: at most 2)\n",
                   ratio);
        }
        if (double ratio = Ratio(times, "BM_QORVAutoBlockIPAdd", "BM_CpAndFsync")) {
            printf("ratio QORVAutoBlockIPAdd / cp + fsync of the same list (medians): %.2f\n", ratio);
        }
    });
}
