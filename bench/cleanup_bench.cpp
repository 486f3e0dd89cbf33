// Run: build-dir/bench/cleanup_bench
// The clean-up of working copies that runs at every start and close, on a
// cabinet of 10,000 documents (every tenth a link) with a stale copy in the
// watch directory, so that every path a row names is resolved once: against
// the same clean-up with nothing to delete, which reads no path at all. The
// two run interleaved, repeated, and their medians are printed at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchPairs.h"
#include "bench/RepetitionMedians.h"
#include "platform/FileUtils.h"
#include "store/CabinetPaths.h"
#include "store/Database.h"
#include "store/DocumentOperations.h"
#include "store/SharedState.h"
#include "tests/support/TestCabinet.h"

namespace {

constexpr int kDocuments = 10000;

struct Fixture {
    borvik::test::TestCabinet cabinet;
    std::string stale;

    Fixture()
    {
        using namespace borvik;
        const std::string outside = cabinet.DataLocation() + "outside/";
        for (int d = 0; d < 100; ++d)
            (void)ForceDirectories(outside + "d" + std::to_string(d));
        cabinet.Exec("BEGIN");
        for (int i = 1; i <= kDocuments; ++i) {
            const std::string path = outside + "d" + std::to_string(i % 100) + "/paper " + std::to_string(i) + ".pdf";
            if (i % 10 == 0)
                test::WriteTextFile(path, "linked");
            cabinet.Exec("insert into document (id, folder_id, name, original_name, type, link) values (" +
                         std::to_string(i) + ", 1, 'paper', '" + SafeString(path) + "', '.pdf', " +
                         (i % 10 == 0 ? "1" : "0") + ")");
        }
        cabinet.Exec("COMMIT");
        stale = GetBorvikTempDir() + "BORVIK-7-20240305143000.pdf";
    }
};

Fixture& Cabinet()
{
    static Fixture fixture;
    return fixture;
}

void WithAStaleCopy(benchmark::State& state)
{
    Fixture& f = Cabinet();
    for (auto _ : state) {
        state.PauseTiming();
        borvik::test::WriteTextFile(f.stale, "stale");
        state.ResumeTiming();
        borvik::CleanupTempFiles();
    }
    if (borvik::PathExists(f.stale))
        state.SkipWithError("the stale copy was kept");
}

void NothingToDelete(benchmark::State& state)
{
    Cabinet();
    for (auto _ : state)
        borvik::CleanupTempFiles();
}

BENCHMARK(WithAStaleCopy)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(false);
BENCHMARK(NothingToDelete)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(false);

}  // namespace

int main(int argc, char** argv)
{
    Cabinet();
    borvik::bench::RepetitionTimes times = borvik::bench::RunInterleaved(argc, argv);
    const double stale = borvik::bench::SpreadOf(times["WithAStaleCopy"]).median;
    const double none = borvik::bench::SpreadOf(times["NothingToDelete"]).median;
    std::printf("\nmedian of one clean-up over %d documents: %.3f ms with a stale copy (every named path resolved), "
                "%.3f ms with nothing to delete\n",
                kDocuments, stale * 1e3, none * 1e3);
    benchmark::Shutdown();
    return 0;
}
