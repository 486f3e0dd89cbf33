// Run: build-dir/bench/watch_bench
// One poll of the watch list over 1,000 watched working copies, none of them
// changed (what every timer tick costs while documents are open), against
// a bare stat() of the same 1,000 paths. The two run interleaved, repeated,
// and the medians and their ratio are printed at the end.

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchPairs.h"
#include "bench/RepetitionMedians.h"
#include "platform/FileUtils.h"
#include "store/WatchList.h"
#include "store/WatchPoll.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kFiles = 1000;

struct Fixture {
    borvik::test::TempDir dir;
    std::vector<std::string> paths;
    borvik::TWatchList list;

    Fixture()
    {
        const std::string watchDir = dir.Path() + "default/watchdir/";
        borvik::ForceDirectories(watchDir);
        for (int i = 0; i < kFiles; ++i) {
            std::string path = watchDir + "BORVIK-" + std::to_string(i + 1) + "-20240305143000.pdf";
            borvik::test::WriteTextFile(path, "working copy " + std::to_string(i));
            list.WatchFile(i + 1, path);
            paths.push_back(std::move(path));
        }
    }
};

Fixture& Files()
{
    static Fixture fixture;
    return fixture;
}

void Poll(benchmark::State& state)
{
    Fixture& f = Files();
    for (auto _ : state) {
        const bool finished = borvik::PollWatchList(f.list, {});
        benchmark::DoNotOptimize(finished);
    }
    if (f.list.Count() != kFiles)
        state.SkipWithError("a file was taken for changed");
}

void BareStat(benchmark::State& state)
{
    Fixture& f = Files();
    for (auto _ : state) {
        long long sum = 0;
        for (const std::string& path : f.paths) {
            struct stat info {};
            if (::stat(path.c_str(), &info) == 0)
                sum += info.st_mtime;
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(Poll)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(false);
BENCHMARK(BareStat)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(false);

}  // namespace

int main(int argc, char** argv)
{
    Files();
    borvik::bench::RepetitionTimes times = borvik::bench::RunInterleaved(argc, argv);
    const double poll = borvik::bench::SpreadOf(times["Poll"]).median;
    const double bare = borvik::bench::SpreadOf(times["BareStat"]).median;
    std::printf("\nmedian of one poll over %d unchanged files: %.3f ms; bare stat of the same files: %.3f ms; "
                "ratio %.2f\n",
                kFiles, poll * 1e3, bare * 1e3, bare > 0 ? poll / bare : 0.0);
    benchmark::Shutdown();
    return 0;
}
