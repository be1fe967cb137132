// String list against the standard containers: push 100,000 names, sort
// them case-insensitively and look names up, side by side with the same
// work on std::vector done the way a careful programmer would: every name's
// key folded once (upper-cased and turned into its collation key by the
// same collator QLIBCUnicodeUTF8StrCaseCmp uses), then sorted and searched
// by comparing keys. The byte-wise mode is measured against plain std::sort
// and std::binary_search of the names. Rounds of the two sides alternate;
// at the end the ratio of each pair's medians is printed; the goal is at
// most 1.5.
#include <benchmark/benchmark.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_main.h"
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

// A name's case-insensitive form, made once: upper-cased, then its
// collation key (bytes that order as the collator orders the texts).
std::string Fold(const std::string &name)
{
    std::vector<UChar> units(name.size() + 1);
    UErrorCode status = U_ZERO_ERROR;
    int32_t cUnits = 0;
    u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &cUnits, name.c_str(),
                  static_cast<int32_t>(name.size()), &status);
    int capUpper = cUnits + 1;
    auto *pUpper = static_cast<UChar *>(malloc(sizeof(UChar) * static_cast<size_t>(capUpper)));
    int cUpper = pUpper ? QLIBCUnicodeUTF16StrUpper(units.data(), &pUpper, capUpper) : -1;
    std::string key(64, '\0');
    UCollator *pCollator = QLIBCUnicodeOpenCollator();
    int32_t cbKey = 0;
    if (U_SUCCESS(status) && cUpper >= 0 && pCollator) {
        auto *pb = reinterpret_cast<uint8_t *>(key.data());
        cbKey = ucol_getSortKey(pCollator, pUpper, cUpper, pb, static_cast<int32_t>(key.size()));
        if (cbKey > static_cast<int32_t>(key.size())) {
            key.resize(static_cast<size_t>(cbKey));
            pb = reinterpret_cast<uint8_t *>(key.data());
            cbKey = ucol_getSortKey(pCollator, pUpper, cUpper, pb, static_cast<int32_t>(key.size()));
        }
    }
    free(pUpper);
    if (cbKey <= 0) {
        fprintf(stderr, "cannot fold [%s]\n", name.c_str());
        exit(1);
    }
    key.resize(static_cast<size_t>(cbKey) - 1); // without its NUL
    return key;
}

struct Folded {
    std::string key;
    std::string name;
    bool operator<(const Folded &other) const { return key < other.key; }
};

// The vector side's case-insensitive sort: fold every name once, sort by key.
std::vector<Folded> FoldAndSort(const std::vector<std::string> &names)
{
    std::vector<Folded> v;
    v.reserve(names.size());
    for (const std::string &name : names) {
        v.push_back({Fold(name), name});
    }
    std::stable_sort(v.begin(), v.end());
    return v;
}

// The vector side's case-insensitive look-up: fold the probe once.
bool FoldedFind(const std::vector<Folded> &v, const std::string &probe)
{
    Folded folded{Fold(probe), {}};
    return std::binary_search(v.begin(), v.end(), folded);
}

void CheckFound(benchmark::State &state, int nFound, int nExpected)
{
    state.counters["found"] = nFound;
    if (nFound != nExpected) {
        state.SkipWithError("a look-up went wrong");
    }
}

// The list holds the names in the order of the vector side's folded sort.
void CheckListOrder(benchmark::State &state, PQLIBSZLIST psl, const std::vector<std::string> &expected)
{
    bool blSame = psl->nItem == expected.size();
    for (uint32_t i = 0; blSame && i < psl->nItem; ++i) {
        blSame = expected[i] == QLIBCSzListGet(psl, static_cast<int>(i));
    }
    if (!blSame) {
        state.SkipWithError("the list's order differs from the vector's");
    }
}

const std::vector<std::string> &NoCaseOrder()
{
    static const std::vector<std::string> order = [] {
        std::vector<std::string> v;
        for (const Folded &f : FoldAndSort(Names())) {
            v.push_back(f.name);
        }
        return v;
    }();
    return order;
}

const std::vector<std::string> &ByteOrder()
{
    static const std::vector<std::string> order = [] {
        std::vector<std::string> v = Names();
        std::sort(v.begin(), v.end());
        return v;
    }();
    return order;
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
    int n = 0;
    for (auto _ : state) {
        PQLIBSZLIST psl = PushAll();
        benchmark::DoNotOptimize(psl->nItem);
        n = static_cast<int>(psl->nItem);
        QLIBCSzListFree(psl);
    }
    CheckFound(state, n, kNames);
}

void Vector_Push(benchmark::State &state)
{
    size_t n = 0;
    for (auto _ : state) {
        std::vector<std::string> v;
        for (const std::string &name : Names()) {
            v.push_back(name);
        }
        benchmark::DoNotOptimize(v.data());
        n = v.size();
    }
    CheckFound(state, static_cast<int>(n), kNames);
}

void SzList_SortNoCase(benchmark::State &state)
{
    bool blChecked = false;
    for (auto _ : state) {
        state.PauseTiming();
        PQLIBSZLIST psl = PushAll();
        state.ResumeTiming();
        QLIBCSzListSort(psl, QLIBSZLIST_SORT_NOCASE);
        state.PauseTiming();
        if (!blChecked) {
            CheckListOrder(state, psl, NoCaseOrder());
            blChecked = true;
        }
        QLIBCSzListFree(psl);
        state.ResumeTiming();
    }
}

void Vector_SortNoCase(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> &names = Names();
        state.ResumeTiming();
        std::vector<Folded> v = FoldAndSort(names);
        benchmark::DoNotOptimize(v.data());
        state.PauseTiming();
        for (size_t i = 1; i < v.size(); ++i) {
            if (QLIBCUnicodeUTF8StrCaseCmp(v[i - 1].name.c_str(), v[i].name.c_str()) > 0) {
                state.SkipWithError("the folded sort is out of order");
                break;
            }
        }
        state.ResumeTiming();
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
    CheckFound(state, nFound, kLookups / 2);
    QLIBCSzListFree(psl);
}

void Vector_CaseBinarySearch(benchmark::State &state)
{
    std::vector<Folded> v = FoldAndSort(Names());
    int nFound = 0;
    for (auto _ : state) {
        nFound = 0;
        for (const std::string &probe : Probes()) {
            nFound += FoldedFind(v, probe);
        }
    }
    CheckFound(state, nFound, kLookups / 2);
}

void SzList_SortBytes(benchmark::State &state)
{
    bool blChecked = false;
    for (auto _ : state) {
        state.PauseTiming();
        PQLIBSZLIST psl = PushAll();
        state.ResumeTiming();
        QLIBCSzListSort(psl, QLIBSZLIST_SORT_CASE);
        state.PauseTiming();
        if (!blChecked) {
            CheckListOrder(state, psl, ByteOrder());
            blChecked = true;
        }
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
        state.PauseTiming();
        if (v != ByteOrder()) {
            state.SkipWithError("the sort is out of order");
        }
        state.ResumeTiming();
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
    CheckFound(state, nFound, kNames);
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
    CheckFound(state, nFound, kNames);
}

// The whole job at once: push, sort without case, look the probes up.
void SzList_All(benchmark::State &state)
{
    int n = 0;
    for (auto _ : state) {
        PQLIBSZLIST psl = PushAll();
        QLIBCSzListSort(psl, QLIBSZLIST_SORT_NOCASE);
        int nFound = 0;
        for (const std::string &probe : Probes()) {
            nFound += QLIBCSzListCaseFind(psl, probe.c_str()) >= 0;
        }
        n = nFound;
        QLIBCSzListFree(psl);
    }
    CheckFound(state, n, kLookups / 2);
}

void Vector_All(benchmark::State &state)
{
    int n = 0;
    for (auto _ : state) {
        std::vector<std::string> v;
        for (const std::string &name : Names()) {
            v.push_back(name);
        }
        std::vector<Folded> folded = FoldAndSort(v);
        int nFound = 0;
        for (const std::string &probe : Probes()) {
            nFound += FoldedFind(folded, probe);
        }
        n = nFound;
    }
    CheckFound(state, n, kLookups / 2);
}

// Rounds alternate; each side's time is the median of its rounds. A round
// of the fast pairs repeats its work for half a second, one of the sorts
// and the whole runs is a single pass of tens of milliseconds: many rounds
// each, so that a slow spell of the machine does not hold a median.
void Rounds(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->Repetitions(21)->ReportAggregatesOnly(true);
}

void SlowRounds(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(31)->ReportAggregatesOnly(true);
}

BENCHMARK(SzList_Push)->Apply(Rounds);
BENCHMARK(Vector_Push)->Apply(Rounds);
BENCHMARK(SzList_SortNoCase)->Apply(SlowRounds);
BENCHMARK(Vector_SortNoCase)->Apply(SlowRounds);
BENCHMARK(SzList_CaseFind)->Apply(Rounds);
BENCHMARK(Vector_CaseBinarySearch)->Apply(Rounds);
BENCHMARK(SzList_SortBytes)->Apply(Rounds);
BENCHMARK(Vector_SortBytes)->Apply(Rounds);
BENCHMARK(SzList_FindBytes)->Apply(Rounds);
BENCHMARK(Vector_BinarySearchBytes)->Apply(Rounds);
BENCHMARK(SzList_All)->Apply(SlowRounds);
BENCHMARK(Vector_All)->Apply(SlowRounds);

} // namespace

int main(int argc, char **argv)
{
    // ICU loads its collation data on first use; neither side pays for it.
    QLIBCUnicodeUTF8StrCaseCmp("warm", "up");
    Names();
    Probes();
    NoCaseOrder();
    ByteOrder();
    return RunInterleaved(argc, argv, [](const std::map<std::string, double> &times) {
        static const char *const rgszPairs[][2] = {
            {"SzList_Push", "Vector_Push"},
            {"SzList_SortNoCase", "Vector_SortNoCase"},
            {"SzList_CaseFind", "Vector_CaseBinarySearch"},
            {"SzList_SortBytes", "Vector_SortBytes"},
            {"SzList_FindBytes", "Vector_BinarySearchBytes"},
            {"SzList_All", "Vector_All"},
        };
        printf("\nstring list / std::vector, keys folded once (medians; goal: at most 1.5)\n");
        for (const auto &pair : rgszPairs) {
            if (double ratio = Ratio(times, pair[0], pair[1])) {
                printf("  %-20s %8.3f  %s\n", pair[0] + 7, ratio, ratio <= 1.5 ? "ok" : "ABOVE GOAL");
            }
        }
    });
}
