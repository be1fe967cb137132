// The key/value database wrapper against the Berkeley DB utilities on the
// same 100,000 records: building a file (the wrapper's puts and close
// against db5.3_load) and reading it all (the wrapper's cursor walk against
// db5.3_dump). The wrapper also scrambles every value it stores and
// unscrambles every value it reads. Prints the two ratios at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "qlib_bdb.h"
#include "qlib_err.h"

namespace
{

constexpr int kRecords = 100000;
const char kWrapperDb[] = "/tmp/bench_wrapper.db";
const char kToolDb[] = "/tmp/bench_tool.db";
const char kLoadInput[] = "/tmp/bench_load.txt";

struct Record {
    std::string key; // an upper-cased name with its NUL, as the account databases keep them
    std::string value;
};

// The records in a shuffled order, the order both writers get them in.
const std::vector<Record> &Records()
{
    static std::vector<Record> records = [] {
        std::vector<Record> r;
        r.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            char key[32];
            char value[160];
            snprintf(key, sizeof(key), "USER%06d", i);
            snprintf(value, sizeof(value),
                     "user%06d:x:%d:100:Account number %d:/var/services/homes/user%06d:/sbin/nologin", i, 1024 + i, i,
                     i);
            r.push_back({std::string(key) + '\0', value});
        }
        std::shuffle(r.begin(), r.end(), std::mt19937(42));
        return r;
    }();
    return records;
}

// db5.3_load -T input: key line, value line; a backslash starts a hex escape.
void WriteLoadInput()
{
    FILE *fp = fopen(kLoadInput, "we");
    if (!fp) {
        perror(kLoadInput);
        exit(1);
    }
    for (const Record &r : Records()) {
        fprintf(fp, "%s\\00\n%s\n", r.key.c_str(), r.value.c_str());
    }
    fclose(fp);
}

// Runs a tool with stdin and stdout redirected; exits the benchmark on failure.
void RunTool(const std::vector<const char *> &argv, const char *szIn, const char *szOut)
{
    pid_t pid = fork();
    if (pid == 0) {
        int fdIn = open(szIn, O_RDONLY);
        int fdOut = open(szOut, O_WRONLY);
        if (fdIn < 0 || fdOut < 0 || dup2(fdIn, 0) < 0 || dup2(fdOut, 1) < 0) {
            _exit(126);
        }
        std::vector<char *> args;
        for (const char *a : argv) {
            args.push_back(const_cast<char *>(a));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
        exit(1);
    }
}

void BuildWithWrapper()
{
    unlink(kWrapperDb);
    PQLIBBDB pDb = QLIBCBdbOpen(kWrapperDb, O_RDWR | O_CREAT, 0);
    if (!pDb) {
        fprintf(stderr, "open failed: 0x%04X\n", QLIBCErrGet());
        exit(1);
    }
    for (const Record &r : Records()) {
        if (QLIBCBdbSet(pDb, r.key.data(), static_cast<int>(r.key.size()), r.value.data(),
                        static_cast<int>(r.value.size())) != 0) {
            fprintf(stderr, "set failed: 0x%04X\n", QLIBCErrGet());
            exit(1);
        }
    }
    if (QLIBCBdbClose(pDb) != 0) {
        fprintf(stderr, "close failed: 0x%04X\n", QLIBCErrGet());
        exit(1);
    }
}

void BuildWithTool()
{
    unlink(kToolDb);
    RunTool({"db5.3_load", "-T", "-t", "btree", kToolDb}, kLoadInput, "/dev/null");
}

void BM_WrapperPut(benchmark::State &state)
{
    Records();
    for (auto _ : state) {
        BuildWithWrapper();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_DbLoad(benchmark::State &state)
{
    WriteLoadInput();
    for (auto _ : state) {
        BuildWithTool();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_WrapperWalk(benchmark::State &state)
{
    BuildWithWrapper();
    size_t cbTotal = 0;
    for (auto _ : state) {
        PQLIBBDB pDb = QLIBCBdbOpen(kWrapperDb, O_RDWR, 0);
        void *pKey = nullptr;
        void *pValue = nullptr;
        int cbKey = 0;
        int cbValue = 0;
        int n = 0;
        while (QLIBCBdbCursorGet(pDb, 1, &pKey, &cbKey, &pValue, &cbValue) == 0) {
            cbTotal += static_cast<size_t>(cbValue);
            ++n;
        }
        QLIBCBdbFree(pKey);
        QLIBCBdbFree(pValue);
        QLIBCBdbClose(pDb);
        if (n != kRecords) {
            fprintf(stderr, "walk read %d records\n", n);
            exit(1);
        }
    }
    benchmark::DoNotOptimize(cbTotal);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_DbDump(benchmark::State &state)
{
    WriteLoadInput();
    BuildWithTool();
    for (auto _ : state) {
        RunTool({"db5.3_dump", "-p", kToolDb}, "/dev/null", "/dev/null");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_WrapperPut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DbLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WrapperWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DbDump)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Keeps each benchmark's real time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char *a, const char *b) {
        auto ia = reporter.times.find(a);
        auto ib = reporter.times.find(b);
        if (ia == reporter.times.end() || ib == reporter.times.end() || ib->second <= 0) {
            return;
        }
        printf("ratio %s / %s = %.2f (goal: at most 2)\n", a, b, ia->second / ib->second);
    };
    ratio("BM_WrapperPut/iterations:5/real_time", "BM_DbLoad/iterations:5/real_time");
    ratio("BM_WrapperWalk/iterations:5/real_time", "BM_DbDump/iterations:5/real_time");
    benchmark::Shutdown();
    return 0;
}
