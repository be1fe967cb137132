// What the benchmark programs share around their main(): the sandbox check
// of those that lay out appliance files at their real paths, and a run
// whose rounds of the two sides alternate.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_ratio.h"

// One timed call per repetition, by the wall clock, the side's time the
// median of Reps repetitions: for work long enough to time on its own on a
// machine that may be busy.
template <int Reps> void MillisecondRounds(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(Reps)->ReportAggregatesOnly(true);
}

// One timed round per repetition in which every side of a PairedRound runs
// once: for work whose time swings with the machine's spells by more than
// the goal leaves room. The sides' times and ratios are counters, whose
// medians the report takes.
template <int Reps> void PairedRounds(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Reps)->ReportAggregatesOnly(true);
}

// A side of a paired round: what it needs before it runs, outside the
// timing, its timed work, false when that failed, and where given a check
// of what the work made, run after the timing.
struct PairedSide {
    std::string name; // names its time in seconds, and its ratio "<first>/<name>"
    std::function<void()> prepare;
    std::function<bool()> work;
    std::function<bool()> check;
};

// Runs the sides one after the other, each straight after its own
// preparation, the order turned by one every round so that no side always
// goes first. Both sides of a ratio meet the same spell of the machine, so
// the median of the rounds' own ratios holds where the medians of the
// sides' times, taken minutes apart, would not. The first side is the one
// measured; the round's time is that of all sides together.
inline void PairedRound(benchmark::State &state, const std::vector<PairedSide> &sides)
{
    static size_t cRounds = 0;
    for (auto _ : state) {
        size_t first = cRounds++ % sides.size();
        std::vector<double> seconds(sides.size());
        for (size_t i = 0; i < sides.size(); ++i) {
            size_t turn = (first + i) % sides.size();
            const PairedSide &side = sides[turn];
            side.prepare();
            auto start = std::chrono::steady_clock::now();
            if (!side.work()) {
                state.SkipWithError((side.name + " failed").c_str());
                return;
            }
            seconds[turn] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (side.check && !side.check()) {
                state.SkipWithError(("what " + side.name + " made is wrong").c_str());
                return;
            }
        }
        double total = 0;
        for (size_t i = 0; i < sides.size(); ++i) {
            state.counters[sides[i].name] = seconds[i];
            total += seconds[i];
            if (i > 0 && seconds[i] > 0) {
                state.counters[sides[0].name + "/" + sides[i].name] = seconds[0] / seconds[i];
            }
        }
        state.SetIterationTime(total);
    }
}

inline bool InSandbox()
{
    const char *mark = getenv("QORV_SANDBOX");
    return mark && strcmp(mark, "1") == 0 && access("/run/sandbox/active", F_OK) == 0;
}

// False, after saying how to run it, where the program was started outside
// the sandbox: it would write the host's own files.
inline bool RequireSandbox(const char *argv0)
{
    if (InSandbox()) {
        return true;
    }
    fprintf(stderr, "run this benchmark inside the sandbox: %s -- %s\n", QORV_SANDBOX_PATH, argv0);
    return false;
}

// Runs the benchmarks named on the command line (all by default) with their
// rounds alternating, so a busy spell of the machine weighs on both sides
// alike, and hands the times per base name to `report` before shutting down.
template <typename Report> int RunInterleaved(int argc, char **argv, Report report)
{
    std::vector<char *> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave.data());
    int cArgs = static_cast<int>(args.size());
    benchmark::Initialize(&cArgs, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter.times);
    benchmark::Shutdown();
    return 0;
}

// ours / theirs where both were run and took time, else 0.
inline double Ratio(const std::map<std::string, double> &times, const char *ours, const char *theirs)
{
    auto itOurs = times.find(ours), itTheirs = times.find(theirs);
    if (itOurs == times.end() || itTheirs == times.end() || itOurs->second <= 0 || itTheirs->second <= 0) {
        return 0;
    }
    return itOurs->second / itTheirs->second;
}

// The median over the rounds of a PairedRound counter of the benchmark
// `name` (such as "ours/xz"), or 0 where it was not run.
inline double PairedMedian(const std::map<std::string, double> &times, const std::string &name,
                           const std::string &counter)
{
    auto it = times.find(name + ":" + counter);
    return it == times.end() ? 0 : it->second;
}
