// What the benchmark programs share around their main(): the sandbox check
// of those that lay out appliance files at their real paths, and a run
// whose rounds of the two sides alternate.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
