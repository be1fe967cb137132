// String list against the standard containers: push 100,000 names, sort
// them case-insensitively and look names up, side by side with the same
// work on std::vector<std::string> with std::sort and std::binary_search
// (ordered by the same comparison, QLIBCUnicodeUTF8StrCaseCmp). The
// byte-wise mode is measured the same way against strcmp order. At the end
// the ratio of each pair is printed; the goal is at most 1.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qlib_szlist.h"
#include "qlib_utf8.h"

namespace
{

constexpr int kNames = 100000;
constexpr int kLookups = 10000;

// Account-like names: ASCII and non-ASCII stems, mixed case, a number.
std::vector<std::string> MakeNames(int n, uint32_t seed, int numberBase)
{
    static const char *const rgszStems[] = {
        "admin",  "user",     "guest", "backup", "Émile",    "straße", "Ödön",  "zoë",
        "Łukasz", "Ångström", "東京",  "σοφία",  "İstanbul", "photo",  "Media", "Surveillance",
    };
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(n));
    uint32_t state = seed;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int i = 0; i < n; ++i) {
        std::string name = rgszStems[next() % (sizeof(rgszStems) / sizeof(rgszStems[0]))];
        for (char &c : name) {
            if ((c >= 'a' && c <= 'z') && next() % 3 == 0) {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        name += '_';
        name += std::to_string(numberBase + static_cast<int>(next() % 1000000));
        name += '_';
        name += std::to_string(i);
        names.push_back(name);
    }
    return names;
}

const std::vector<std::string> &Names()
{
    static const std::vector<std::string> names = MakeNames(kNames, 1, 0);
    return names;
}

// Half are names of the list with their ASCII letters' case flipped, half
// are absent.
const std::vector<std::string> &Probes()
{
    static const std::vector<std::string> probes = [] {
        std::vector<std::string> v;
        const std::vector<std::string> &names = Names();
        for (int i = 0; i < kLookups / 2; ++i) {
            std::string name = names[static_cast<size_t>(i) * 17 % names.size()];
            for (char &c : name) {
                if (c >= 'a' && c <= 'z') {
                    c = static_cast<char>(c - 'a' + 'A');
                } else if (c >= 'A' && c <= 'Z') {
                    c = static_cast<char>(c - 'A' + 'a');
                }
            }
            v.push_back(name);
        }
        std::vector<std::string> absent = MakeNames(kLookups / 2, 7, 2000000);
        v.insert(v.end(), absent.begin(), absent.end());
        return v;
    }();
    return probes;
}

bool CaseLess(const std::string &a, const std::string &b)
{
    return QLIBCUnicodeUTF8StrCaseCmp(a.c_str(), b.c_str()) < 0;
}

PQLIBSZLIST PushAll()
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    for (const std::string &name : Names()) {
        QLIBCSzListPush(&psl, name.c_str());
    }
    return psl;
}

void SzList_Push(benchmark::State &state)
{
    for (auto _ : state) {
        PQLIBSZLIST psl = PushAll();
        benchmark::DoNotOptimize(psl->nItem);
        QLIBCSzListFree(psl);
    }
}

void Vector_Push(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<std::string> v;
        for (const std::string &name : Names()) {
            v.push_back(name);
        }
        benchmark::DoNotOptimize(v.data());
    }
}

void SzList_SortNoCase(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        PQLIBSZLIST psl = PushAll();
        state.ResumeTiming();
        QLIBCSzListSort(psl, QLIBSZLIST_SORT_NOCASE);
        state.PauseTiming();
        QLIBCSzListFree(psl);
        state.ResumeTiming();
    }
}

void Vector_SortNoCase(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> v = Names();
        state.ResumeTiming();
        std::sort(v.begin(), v.end(), CaseLess);
        benchmark::DoNotOptimize(v.data());
    }
}

void SzList_CaseFind(benchmark::State &state)
{
    PQLIBSZLIST psl = PushAll();
    QLIBCSzListSort(psl, QLIBSZLIST_SORT_NOCASE);
    int nFound = 0;
    for (auto _ : state) {
        nFound = 0;
        for (const std::string &probe : Probes()) {
            nFound += QLIBCSzListCaseFind(psl, probe.c_str()) >= 0;
        }
    }
    state.counters["found"] = nFound;
    QLIBCSzListFree(psl);
}

void Vector_CaseBinarySearch(benchmark::State &state)
{
    std::vector<std::string> v = Names();
    std::sort(v.begin(), v.end(), CaseLess);
    int nFound = 0;
    for (auto _ : state) {
        nFound = 0;
        for (const std::string &probe : Probes()) {
            nFound += std::binary_search(v.begin(), v.end(), probe, CaseLess);
        }
    }
    state.counters["found"] = nFound;
}

void SzList_SortBytes(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        PQLIBSZLIST psl = PushAll();
        state.ResumeTiming();
        QLIBCSzListSort(psl, QLIBSZLIST_SORT_CASE);
        state.PauseTiming();
        QLIBCSzListFree(psl);
        state.ResumeTiming();
    }
}

void Vector_SortBytes(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> v = Names();
        state.ResumeTiming();
        std::sort(v.begin(), v.end());
        benchmark::DoNotOptimize(v.data());
    }
}

void SzList_FindBytes(benchmark::State &state)
{
    PQLIBSZLIST psl = PushAll();
    QLIBCSzListSort(psl, QLIBSZLIST_SORT_CASE);
    int nFound = 0;
    for (auto _ : state) {
        nFound = 0;
        for (const std::string &name : Names()) {
            nFound += QLIBCSzListFind(psl, name.c_str()) >= 0;
        }
    }
    state.counters["found"] = nFound;
    QLIBCSzListFree(psl);
}

void Vector_BinarySearchBytes(benchmark::State &state)
{
    std::vector<std::string> v = Names();
    std::sort(v.begin(), v.end());
    int nFound = 0;
    for (auto _ : state) {
        nFound = 0;
        for (const std::string &name : Names()) {
            nFound += std::binary_search(v.begin(), v.end(), name);
        }
    }
    state.counters["found"] = nFound;
}

// The whole job at once: push, sort without case, look the probes up.
void SzList_All(benchmark::State &state)
{
    for (auto _ : state) {
        PQLIBSZLIST psl = PushAll();
        QLIBCSzListSort(psl, QLIBSZLIST_SORT_NOCASE);
        int nFound = 0;
        for (const std::string &probe : Probes()) {
            nFound += QLIBCSzListCaseFind(psl, probe.c_str()) >= 0;
        }
        benchmark::DoNotOptimize(nFound);
        QLIBCSzListFree(psl);
    }
}

void Vector_All(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<std::string> v;
        for (const std::string &name : Names()) {
            v.push_back(name);
        }
        std::sort(v.begin(), v.end(), CaseLess);
        int nFound = 0;
        for (const std::string &probe : Probes()) {
            nFound += std::binary_search(v.begin(), v.end(), probe, CaseLess);
        }
        benchmark::DoNotOptimize(nFound);
    }
}

BENCHMARK(SzList_Push)->Unit(benchmark::kMillisecond);
BENCHMARK(Vector_Push)->Unit(benchmark::kMillisecond);
BENCHMARK(SzList_SortNoCase)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Vector_SortNoCase)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SzList_CaseFind)->Unit(benchmark::kMillisecond);
BENCHMARK(Vector_CaseBinarySearch)->Unit(benchmark::kMillisecond);
BENCHMARK(SzList_SortBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(Vector_SortBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(SzList_FindBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(Vector_BinarySearchBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(SzList_All)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Vector_All)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps each run's time so the pairs can be compared after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

std::string BaseName(const std::string &name)
{
    return name.substr(0, name.find('/'));
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // ICU loads its collation data on first use; neither side pays for it.
    QLIBCUnicodeUTF8StrCaseCmp("warm", "up");
    Names();
    Probes();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    static const char *const rgszPairs[][2] = {
        {"SzList_Push", "Vector_Push"},
        {"SzList_SortNoCase", "Vector_SortNoCase"},
        {"SzList_CaseFind", "Vector_CaseBinarySearch"},
        {"SzList_SortBytes", "Vector_SortBytes"},
        {"SzList_FindBytes", "Vector_BinarySearchBytes"},
        {"SzList_All", "Vector_All"},
    };
    std::map<std::string, double> byBase;
    for (const auto &[name, time] : reporter.times) {
        byBase[BaseName(name)] = time;
    }
    printf("\nstring list / std::vector<std::string> (goal: at most 1.5)\n");
    for (const auto &pair : rgszPairs) {
        auto itList = byBase.find(pair[0]), itVector = byBase.find(pair[1]);
        if (itList == byBase.end() || itVector == byBase.end() || itVector->second <= 0) {
            continue;
        }
        double ratio = itList->second / itVector->second;
        printf("  %-20s %8.3f  %s\n", pair[0] + 7, ratio, ratio <= 1.5 ? "ok" : "ABOVE GOAL");
    }
    return 0;
}
