#pragma once

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Console output as usual, and afterwards each measured operation beside its baseline of the
// same run: "ratio <name> / <baseline> = x (target <= y)" from the medians of the repetitions
// (--benchmark_repetitions; the median aggregate when only aggregates are reported), with the
// medians and, when each repetition was reported, their spread in seconds; then each watched
// counter against its limit. A side that was not run, or whose run ended in an error, makes the
// line say "missing" and why, so that a figure never vanishes unnoticed.
//
// An operation measured in turns with its baseline (measureInTurns) gives its ratio as the median
// of each repetition's own ratio: both sides of a repetition ran in the same stretch of time, so
// that a machine whose speed changes from one stretch to the next moves both alike.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // measured / baseline / scale: a scale other than 1 compares per-item times of sizes.
    struct Pair {
        std::string measured;
        std::string baseline;
        double target;
        double scale = 1;
    };
    struct Limit {
        std::string benchmark;
        std::string counter;
        double limit;
    };
    // A benchmark of measureInTurns, and what its baseline is called in the line.
    struct InTurns {
        std::string benchmark;
        std::string baseline;
        double target;
    };
    static constexpr const char* kBaselineCounter = "baseline_seconds";

    RatioReporter(OutputOptions options, std::vector<Pair> pairs, std::vector<Limit> limits,
                  std::vector<InTurns> inTurns)
        : ConsoleReporter(options),
          m_pairs(std::move(pairs)),
          m_limits(std::move(limits)),
          m_inTurns(std::move(inTurns)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) record(run);
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() {
        std::ostream& out = GetOutputStream();
        for (const Pair& pair : m_pairs) printRatio(out, pair);
        for (const InTurns& inTurns : m_inTurns) printInTurns(out, inTurns);
        for (const Limit& limit : m_limits) printLimit(out, limit);
        out.flush();
    }

  private:
    // Seconds per iteration of each repetition, and the median the library reported, if any;
    // for a benchmark in turns the operation's and its baseline's of each repetition too.
    struct Measured {
        std::vector<double> times;
        std::vector<double> ownTimes;
        std::vector<double> baselineTimes;
        double reportedMedian = -1;
        benchmark::UserCounters counters;
        std::string error;
    };

    static double seconds(const Run& run) {
        return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }

    // The time measureInTurns gave the operation alone, and its baseline's.
    static double ownSeconds(const Run& run) {
        return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    static double baselineSeconds(const Run& run) {
        auto found = run.counters.find(kBaselineCounter);
        return found == run.counters.end() ? -1 : found->second.value;
    }

    void record(const Run& run) {
        Measured& measured = m_measured[run.run_name.str()];
        if (run.error_occurred) {
            measured.error = run.error_message;
            return;
        }
        if (run.run_type == Run::RT_Iteration) {
            measured.times.push_back(seconds(run));
            measured.ownTimes.push_back(ownSeconds(run));
            measured.baselineTimes.push_back(baselineSeconds(run));
            if (measured.counters.empty()) measured.counters = run.counters;
        } else if (run.aggregate_name == "median") {
            measured.reportedMedian = seconds(run);
            measured.counters = run.counters;
        }
    }

    static double median(std::vector<double> times) {
        std::sort(times.begin(), times.end());
        std::size_t middle = times.size() / 2;
        return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    }

    // The measurements of a benchmark that ran without an error; else null and why not.
    const Measured* find(const std::string& name, std::string& why) const {
        auto found = m_measured.find(name);
        if (found == m_measured.end()) {
            why = name + " was not run";
            return nullptr;
        }
        if (!found->second.error.empty()) {
            why = name + " failed: " + found->second.error;
            return nullptr;
        }
        if (found->second.reportedMedian < 0 && found->second.times.empty()) {
            why = name + " reported no median";
            return nullptr;
        }
        return &found->second;
    }

    static double medianOf(const Measured& measured) {
        return measured.reportedMedian >= 0 ? measured.reportedMedian : median(measured.times);
    }

    static std::string spreadOf(const std::vector<double>& values) {
        if (values.size() < 2) return std::string();
        auto [low, high] = std::minmax_element(values.begin(), values.end());
        char text[64];
        std::snprintf(text, sizeof text, "%.3g to %.3g", *low, *high);
        return text;
    }

    static std::string describe(double median, const std::vector<double>& values,
                                const char* unit) {
        char text[64];
        std::snprintf(text, sizeof text, "%.3g%s", median, unit);
        std::string spread = spreadOf(values);
        return spread.empty() ? text : text + (" (" + spread + ")");
    }

    static std::string describe(const Measured& measured) {
        return describe(medianOf(measured), measured.times, " s");
    }

    static std::string targetText(double target) {
        char text[48];
        std::snprintf(text, sizeof text, " (target <= %.2f)", target);
        return text;
    }

    void printRatio(std::ostream& out, const Pair& pair) const {
        out << "ratio " << pair.measured << " / " << pair.baseline;
        if (pair.scale != 1) out << " / " << pair.scale;
        std::string why;
        const Measured* measured = find(pair.measured, why);
        const Measured* baseline = measured ? find(pair.baseline, why) : nullptr;
        if (!baseline) {
            out << " = missing" << targetText(pair.target) << ": " << why << "\n";
            return;
        }
        double ratio = medianOf(*measured) / medianOf(*baseline) / pair.scale;
        char text[32];
        std::snprintf(text, sizeof text, " = %.2f", ratio);
        out << text << targetText(pair.target)
            << (ratio <= pair.target ? "" : "  ** over target **") << "\n      medians "
            << describe(*measured) << " / " << describe(*baseline) << "\n";
    }

    void printInTurns(std::ostream& out, const InTurns& inTurns) const {
        out << "ratio " << inTurns.benchmark << " / " << inTurns.baseline;
        std::string why;
        const Measured* measured = find(inTurns.benchmark, why);
        if (measured && measured->times.empty())
            why = inTurns.benchmark + " reported only aggregates: each repetition is needed";
        std::vector<double> ratios;
        if (why.empty()) {
            for (std::size_t i = 0; i < measured->ownTimes.size(); ++i)
                if (measured->baselineTimes[i] > 0)
                    ratios.push_back(measured->ownTimes[i] / measured->baselineTimes[i]);
            if (ratios.size() != measured->ownTimes.size())
                why = inTurns.benchmark + " has no counter " + kBaselineCounter;
        }
        if (!why.empty()) {
            out << " = missing" << targetText(inTurns.target) << ": " << why << "\n";
            return;
        }
        double ratio = median(ratios);
        char text[32];
        std::snprintf(text, sizeof text, " = %.2f", ratio);
        out << text << targetText(inTurns.target)
            << (ratio <= inTurns.target ? "" : "  ** over target **")
            << "\n      in turns, median of each repetition's ratio " << describe(ratio, ratios, "")
            << "; medians " << describe(median(measured->ownTimes), measured->ownTimes, " s")
            << " / " << describe(median(measured->baselineTimes), measured->baselineTimes, " s")
            << "\n";
    }

    void printLimit(std::ostream& out, const Limit& limit) const {
        std::string why;
        const Measured* measured = find(limit.benchmark, why);
        auto counter = measured ? measured->counters.find(limit.counter)
                                : benchmark::UserCounters::const_iterator();
        if (measured && counter == measured->counters.end())
            why = limit.benchmark + " has no counter " + limit.counter;
        if (!why.empty()) {
            char text[64];
            std::snprintf(text, sizeof text, " = missing (target <= %.1f): ", limit.limit);
            out << limit.counter << " " << limit.benchmark << text << why << "\n";
            return;
        }
        double value = counter->second.value;
        char text[96];
        std::snprintf(text, sizeof text, " = %.1f (target <= %.1f)", value, limit.limit);
        out << limit.counter << " " << limit.benchmark << text
            << (value <= limit.limit ? "" : "  ** over target **") << "\n";
    }

    std::vector<Pair> m_pairs;
    std::vector<Limit> m_limits;
    std::vector<InTurns> m_inTurns;
    std::map<std::string, Measured> m_measured;
};

// The value of --NAME=value (or the environment variable NAME in capitals), else fallback.
inline std::string flagValue(int argc, char** argv, const std::string& name,
                             const std::string& fallback) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    const char* env = std::getenv(upper.c_str());
    std::string value = env ? env : fallback;
    const std::string flag = "--" + name;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == flag) value = "true";
        if (std::strncmp(argv[i], (flag + "=").c_str(), flag.size() + 1) == 0)
            value = argv[i] + flag.size() + 1;
    }
    return value;
}

inline bool truthy(std::string value) {
    std::transform(value.begin(), value.end(), value.begin(), ::tolower);
    return value == "true" || value == "yes" || value == "on" || value == "1" || value == "t" ||
           value == "y" || value == "force";
}

// The console options the library's own reporter takes from --benchmark_color and
// --benchmark_counters_tabular, which a reporter made here does not see by itself.
inline benchmark::ConsoleReporter::OutputOptions outputOptions(int argc, char** argv) {
    std::string color = flagValue(argc, argv, "benchmark_color", "auto");
    const char* term = std::getenv("TERM");
    bool colored = color == "auto" ? isatty(STDOUT_FILENO) && term && std::strcmp(term, "dumb") != 0
                                   : truthy(color);
    bool tabular = truthy(flagValue(argc, argv, "benchmark_counters_tabular", "false"));
    return static_cast<benchmark::ConsoleReporter::OutputOptions>(
        (colored ? benchmark::ConsoleReporter::OO_Color : 0) |
        (tabular ? benchmark::ConsoleReporter::OO_Tabular : 0));
}

inline double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs operation and baseline in turns, one of each per iteration, each timed by the thread's CPU
// clock after prepare ran untimed, so that both start from the same state: the benchmark's
// (manual) time is the operation's, the counter RatioReporter::kBaselineCounter the baseline's
// seconds per iteration. Register it with UseManualTime().
template <class Operation, class Baseline, class Prepare>
void measureInTurns(benchmark::State& state, Operation operation, Baseline baseline,
                    Prepare prepare) {
    double baselineTotal = 0;
    for (auto _ : state) {
        prepare();
        double start = threadSeconds();
        operation();
        double done = threadSeconds();
        prepare();
        double between = threadSeconds();
        baseline();
        double end = threadSeconds();
        state.SetIterationTime(done - start);
        baselineTotal += end - between;
    }
    state.counters[RatioReporter::kBaselineCounter] =
        benchmark::Counter(baselineTotal, benchmark::Counter::kAvgIterations);
}

template <class Operation, class Baseline>
void measureInTurns(benchmark::State& state, Operation operation, Baseline baseline) {
    measureInTurns(state, operation, baseline, [] {});
}

inline int runWithRatios(int argc, char** argv, std::vector<RatioReporter::Pair> pairs,
                         std::vector<RatioReporter::Limit> limits = {},
                         std::vector<RatioReporter::InTurns> inTurns = {}) {
    benchmark::ConsoleReporter::OutputOptions options = outputOptions(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(options, std::move(pairs), std::move(limits), std::move(inTurns));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
