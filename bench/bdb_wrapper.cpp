// The key/value database wrapper on 100,000 account-like records, against
// the same dbopen calls made directly in-process: building a file (the
// wrapper's puts, which scramble every value, and its close against put()
// of the same records, each value scrambled alike, and close()) and reading
// it all (the wrapper's cursor walk, which copies every record out and
// unscrambles its value, against seq() with R_FIRST and R_NEXT copying
// every record out and unscrambling its value). Both sides' files are
// synced by their close; after the rounds every record each side built or
// read is compared with the records. Goals: the walk at most 1.2 times, the
// build at most 1.5 times. Second lines: the
// same against db5.3_load and db5.3_dump (goal: at most 2). Rounds of all
// sides alternate.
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

#include "bench_bdb.h"
#include "bench_main.h"
#include "bench_setup.h"
#include "qlib_bdb.h"
#include "qlib_err.h"

namespace
{

constexpr int kRecords = 100000;
const char kWrapperDb[] = "/tmp/bench_wrapper.db";
const char kToolDb[] = "/tmp/bench_tool.db";
const char kRawDb[] = "/tmp/bench_raw.db";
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

void BuildInProcess()
{
    unlink(kRawDb);
    DB *pDb = dbopen(kRawDb, O_RDWR | O_CREAT, 0666, DB_BTREE, nullptr);
    if (!pDb) {
        perror(kRawDb);
        exit(1);
    }
    std::string scrambled;
    for (const Record &r : Records()) {
        scrambled.assign(r.value);
        QLIBCBdbDbtEncode(scrambled.data(), scrambled.size(), scrambled.data());
        DBT key = {const_cast<char *>(r.key.data()), r.key.size()};
        DBT value = {scrambled.data(), scrambled.size()};
        if (pDb->put(pDb, &key, &value, 0) != 0) {
            perror("put");
            exit(1);
        }
    }
    if (pDb->close(pDb) != 0) {
        perror("close");
        exit(1);
    }
}

void BuildWithTool()
{
    unlink(kToolDb);
    RunTool({"db5.3_load", "-T", "-t", "btree", kToolDb}, kLoadInput, "/dev/null");
}

// What a walk read: records and value bytes, checked against the records.
void CheckWalk(benchmark::State &state, int n, size_t cbValues)
{
    static const size_t cbExpected = [] {
        size_t cb = 0;
        for (const Record &r : Records()) {
            cb += r.value.size();
        }
        return cb;
    }();
    if (n != kRecords || cbValues != cbExpected) {
        state.SkipWithError("the walk did not read every record");
    }
}

// Every record a file holds, read through the wrapper or by seq() with
// the values unscrambled.
std::vector<Record> WrapperRecords(const char *szDb)
{
    std::vector<Record> records;
    PQLIBBDB pDb = QLIBCBdbOpen(szDb, O_RDWR, 0);
    void *pKey = nullptr;
    void *pValue = nullptr;
    int cbKey = 0;
    int cbValue = 0;
    while (pDb && QLIBCBdbCursorGet(pDb, 1, &pKey, &cbKey, &pValue, &cbValue) == 0) {
        records.push_back({std::string(static_cast<const char *>(pKey), static_cast<size_t>(cbKey)),
                           std::string(static_cast<const char *>(pValue), static_cast<size_t>(cbValue))});
    }
    QLIBCBdbFree(pKey);
    QLIBCBdbFree(pValue);
    QLIBCBdbClose(pDb);
    return records;
}

std::vector<Record> RawRecords(const char *szDb)
{
    std::vector<Record> records;
    RawWalk(szDb, true, true, [&](std::string_view key, std::string_view value) {
        records.push_back({std::string(key), std::string(value)});
    });
    return records;
}

// The records read are the records, each once.
void CheckRecords(benchmark::State &state, std::vector<Record> got)
{
    std::vector<Record> expected = Records();
    auto byKey = [](const Record &a, const Record &b) { return a.key < b.key; };
    std::sort(got.begin(), got.end(), byKey);
    std::sort(expected.begin(), expected.end(), byKey);
    bool blSame = got.size() == expected.size();
    for (size_t i = 0; blSame && i < got.size(); ++i) {
        blSame = got[i].key == expected[i].key && got[i].value == expected[i].value;
    }
    if (!blSame) {
        state.SkipWithError("the file does not hold the records");
    }
}

void BM_WrapperPut(benchmark::State &state)
{
    for (auto _ : state) {
        BuildWithWrapper();
    }
    CheckRecords(state, WrapperRecords(kWrapperDb));
}

void BM_PutInProcess(benchmark::State &state)
{
    for (auto _ : state) {
        BuildInProcess();
    }
    CheckRecords(state, RawRecords(kRawDb));
}

void BM_DbLoad(benchmark::State &state)
{
    for (auto _ : state) {
        BuildWithTool();
    }
}

void BM_WrapperWalk(benchmark::State &state)
{
    int n = 0;
    size_t cbTotal = 0;
    for (auto _ : state) {
        PQLIBBDB pDb = QLIBCBdbOpen(kWrapperDb, O_RDWR, 0);
        void *pKey = nullptr;
        void *pValue = nullptr;
        int cbKey = 0;
        int cbValue = 0;
        n = 0;
        cbTotal = 0;
        while (QLIBCBdbCursorGet(pDb, 1, &pKey, &cbKey, &pValue, &cbValue) == 0) {
            cbTotal += static_cast<size_t>(cbValue);
            ++n;
        }
        QLIBCBdbFree(pKey);
        QLIBCBdbFree(pValue);
        QLIBCBdbClose(pDb);
    }
    CheckWalk(state, n, cbTotal);
    CheckRecords(state, WrapperRecords(kWrapperDb));
}

void BM_WalkInProcess(benchmark::State &state)
{
    int n = 0;
    size_t cbTotal = 0;
    for (auto _ : state) {
        n = 0;
        cbTotal = 0;
        RawWalk(kWrapperDb, true, true, [&](std::string_view, std::string_view value) {
            cbTotal += value.size();
            ++n;
        });
    }
    CheckWalk(state, n, cbTotal);
    CheckRecords(state, RawRecords(kWrapperDb));
}

void BM_DbDump(benchmark::State &state)
{
    for (auto _ : state) {
        RunTool({"db5.3_dump", "-p", kToolDb}, "/dev/null", "/tmp/bench_dump.out");
    }
    if (Lines("/tmp/bench_dump.out") < 2 * static_cast<size_t>(kRecords)) {
        state.SkipWithError("db5.3_dump did not print every record");
    }
}

// A walk takes tens of milliseconds, a build most of a second: the walks
// run more rounds, so that their medians do not fall in one slow spell.
BENCHMARK(BM_WrapperPut)->Apply(MillisecondRounds<15>);
BENCHMARK(BM_PutInProcess)->Apply(MillisecondRounds<15>);
BENCHMARK(BM_DbLoad)->Apply(MillisecondRounds<15>);
BENCHMARK(BM_WrapperWalk)->Apply(MillisecondRounds<41>);
BENCHMARK(BM_WalkInProcess)->Apply(MillisecondRounds<41>);
BENCHMARK(BM_DbDump)->Apply(MillisecondRounds<15>);

} // namespace

int main(int argc, char **argv)
{
    // Every side finds its file from the start, whichever runs first.
    Records();
    WriteLoadInput();
    BuildWithWrapper();
    BuildInProcess();
    BuildWithTool();
    WriteFile("/tmp/bench_dump.out", "", 0600);
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        auto ratio = [&](const char *ours, const char *theirs, const char *what, double goal) {
            if (double r = Ratio(times, ours, theirs)) {
                printf("ratio %s / %s, %s of %d records (medians): %.2f (goal: at most %.1f)\n", ours, theirs, what,
                       kRecords, r, goal);
            }
        };
        ratio("BM_WrapperWalk", "BM_WalkInProcess", "walk", 1.2);
        ratio("BM_WrapperPut", "BM_PutInProcess", "build", 1.5);
        ratio("BM_WrapperWalk", "BM_DbDump", "walk against the tool", 2.0);
        ratio("BM_WrapperPut", "BM_DbLoad", "build against the tool", 2.0);
    });
}
