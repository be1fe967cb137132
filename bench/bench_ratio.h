// The reporter behind the benchmarks' ratio lines: prints what Google
// Benchmark prints and keeps each benchmark's time per iteration by its
// base name (before any '/'), the median where repetitions give one, and
// each counter's as "<base name>:<counter>".
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                std::string name = run.benchmark_name();
                std::string base = name.substr(0, name.find('/'));
                times[base] = run.GetAdjustedRealTime();
                for (const auto &counter : run.counters) {
                    times[base + ":" + counter.first] = counter.second.value;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};
