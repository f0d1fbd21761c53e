#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Console output as usual, and afterwards each measured operation beside its baseline of the
// same run: "ratio <name> / <baseline> = x (target <= y)".
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    struct Pair {
        std::string measured;
        std::string baseline;
        double target;
    };

    explicit RatioReporter(std::vector<Pair> pairs) : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) m_times[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        for (const Pair& pair : m_pairs) {
            auto measured = m_times.find(pair.measured), baseline = m_times.find(pair.baseline);
            if (measured == m_times.end() || baseline == m_times.end()) continue;
            double ratio = measured->second / baseline->second;
            std::printf("ratio %s / %s = %.2f (target <= %.1f)%s\n", pair.measured.c_str(),
                        pair.baseline.c_str(), ratio, pair.target,
                        ratio <= pair.target ? "" : "  ** over target **");
        }
    }

  private:
    std::vector<Pair> m_pairs;
    std::map<std::string, double> m_times;
};

inline int runWithRatios(int argc, char** argv, std::vector<RatioReporter::Pair> pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
