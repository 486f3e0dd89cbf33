#pragma once

// For benchmarks that compare by repetition medians: the registered
// benchmarks run in random interleaving, so that whatever else the machine is
// doing weighs on each alike.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace borvik::bench {

// Initializes the benchmark library with the command line's flags and random
// interleaving; false, once it has said so, when a flag is not its own.
inline bool InitializeInterleaved(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

// Seconds per iteration of each repetition, by benchmark function.
using RepetitionTimes = std::map<std::string, std::vector<double>>;

// Runs every registered benchmark that way (the command line's flags apply) and
// answers their repetition times; call benchmark::Shutdown afterwards.
inline RepetitionTimes RunInterleaved(int argc, char** argv)
{
    class Collector : public benchmark::ConsoleReporter {
    public:
        explicit Collector(RepetitionTimes& times) : times_(times) {}
        void ReportRuns(const std::vector<Run>& runs) override
        {
            for (const Run& run : runs)
                if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                    times_[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                                 static_cast<double>(run.iterations));
            ConsoleReporter::ReportRuns(runs);
        }

    private:
        RepetitionTimes& times_;
    };

    (void)InitializeInterleaved(argc, argv);
    RepetitionTimes times;
    Collector reporter(times);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return times;
}

}  // namespace borvik::bench
