// Run: build-dir/bench/store_bench [--pairs=N] [google benchmark flags]
//
// Stores a file as a document body (CopyDocumentToFolder) and makes a working
// copy of it again (GetTempFile), for each flag combination and for text-like
// and random bytes, against the bare steps on the same file: read it, OpenSSL
// AES-256-CBC, zlib compress2, write the result to a fresh file, flush it to
// the disk and rename it over the body; then the same way back with
// uncompress and the decryption. Both sides keep their buffers from one call
// to the next.
//
// Each case runs in two processes of its own, one for our side and one for
// the bare side, called in turn (ours, bare, ours, bare...) so that whatever
// else the machine does weighs on both alike. After every call the working
// copy is compared byte for byte with the source. The table at the end gives
// the median of the pairs' time ratios with the smallest and largest, and the
// peak memory of our process (its resident high-water mark over every call,
// everything it holds included) as a multiple of the file size. A second
// table gives the cost per MiB at 8, 64 and 256 MiB for one flag combination.


#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/BenchPairs.h"
#include "bench/StoreBenchSides.h"
#include "tests/support/TempDir.h"

namespace {

namespace bench = borvik::bench;
using bench::Die;

const char* const kKinds[] = {"text", "random"};
const char* const kFlagNames[] = {"plain", "encrypted", "compressed", "encrypted+compressed"};
int g_pairs = 7;

// ---- the parent ----

class Worker {
public:
    Worker(const char* side, const std::string& source, const std::string& dir, int flags)
    {
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            Die("no pipe");
        pid_ = ::fork();
        if (pid_ < 0)
            Die("no fork");
        if (pid_ == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            const std::string flagText = std::to_string(flags);
            const char* argv[] = {"store_bench", "--worker", side, source.c_str(), dir.c_str(), flagText.c_str(), nullptr};
            ::execv("/proc/self/exe", const_cast<char* const*>(argv));
            std::_Exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        to_ = toChild[1];
        from_ = ::fdopen(fromChild[0], "r");
    }
    ~Worker()
    {
        ::close(to_);  // end of input ends the loop
        std::fclose(from_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // One call; false when it failed or its working copy differed.
    bool Run(double& seconds)
    {
        if (::write(to_, "r", 1) != 1)
            return false;
        char line[128] = {};
        if (!std::fgets(line, sizeof line, from_))
            return false;
        long long peak = 0;
        long long settled = 0;
        if (std::sscanf(line, "%lf %lld %lld", &seconds, &peak, &settled) != 3)
            return false;
        peak_ = std::max<std::int64_t>(peak_, peak);
        settled_ = settled;
        return true;
    }
    // The process's resident high-water mark over every call so far.
    std::int64_t Peak() const { return peak_; }
    // Its resident size once set up, before the first call.
    std::int64_t Settled() const { return settled_; }

private:
    pid_t pid_ = -1;
    int to_ = -1;
    FILE* from_ = nullptr;
    std::int64_t peak_ = 0;
    std::int64_t settled_ = 0;
};

struct Row {
    std::string label;
    std::size_t mib;
    bench::Pairs pairs;
    double peak;     // our process, x file size
    double added;    // of which the calls added to what the process held before them
    double barePeak; // the bare process, x file size
};
std::vector<Row> g_rows;

void Compare(benchmark::State& state)
{
    const int flags = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const auto mib = static_cast<std::size_t>(state.range(2));
    const std::size_t size = mib << 20;
    borvik::test::TempDir dir;
    const std::string source = dir / "source.bin";
    bench::WriteSource(source, kind, size);
    const std::string label = std::string(kFlagNames[flags]) + "/" + kKinds[kind];
    bench::Pairs pairs;
    double ours = 0;
    double bare = 0;
    Worker storeWorker("store", source, dir.Path(), flags);
    Worker bareWorker("bare", source, dir.Path(), flags);
    // One pair first, not counted: the page cache and both processes settle.
    if (!storeWorker.Run(ours) || !bareWorker.Run(bare)) {
        state.SkipWithError("a call failed or its working copy differs from the source");
        return;
    }
    for (auto _ : state) {
        if (!storeWorker.Run(ours) || !bareWorker.Run(bare)) {
            state.SkipWithError("a call failed or its working copy differs from the source");
            return;
        }
        pairs.Add(ours, bare);
        state.SetIterationTime(ours);
    }
    const bench::Spread r = pairs.TimeRatio();
    state.counters["x_bare_median"] = r.median;
    state.counters["x_bare_min"] = r.min;
    state.counters["x_bare_max"] = r.max;
    const double peak = static_cast<double>(storeWorker.Peak()) / static_cast<double>(size);
    state.counters["peak_x_size"] = peak;
    state.SetLabel(label + " " + std::to_string(mib) + " MiB");
    g_rows.push_back({label, mib, pairs, peak,
                      static_cast<double>(storeWorker.Peak() - storeWorker.Settled()) / static_cast<double>(size),
                      static_cast<double>(bareWorker.Peak()) / static_cast<double>(size)});
}

void Cases(benchmark::internal::Benchmark* b)
{
    for (int kind = 0; kind < 2; ++kind)
        for (int flags = 0; flags < 4; ++flags)
            b->Args({flags, kind, 64});
}

// Cost per MiB of one flag combination at three sizes.
void Sizes(benchmark::internal::Benchmark* b)
{
    for (int mib : {8, 64, 256})
        b->Args({3, 0, mib});
}

void Register()
{
    benchmark::RegisterBenchmark("StoreAndReadBack", Compare)
        ->Apply(Cases)->Unit(benchmark::kMillisecond)->Iterations(g_pairs)->UseManualTime();
    benchmark::RegisterBenchmark("CostPerMiB", Compare)
        ->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(g_pairs)->UseManualTime();
}

void PrintTables()
{
    std::printf("\nstore + read back against the bare steps, %d interleaved pairs, each side in a process of its own\n",
                g_pairs);
    std::printf("%-28s %5s %7s %7s %7s %9s %9s %11s %11s %10s\n", "", "MiB", "median", "min", "max", "ours ms",
                "bare ms", "peak x size", "calls added", "bare peak");
    for (const Row& row : g_rows) {
        const bench::Spread r = row.pairs.TimeRatio();
        std::printf("%-28s %5zu %7.3f %7.3f %7.3f %9.0f %9.0f %11.2f %11.2f %10.2f\n", row.label.c_str(), row.mib,
                    r.median, r.min, r.max, row.pairs.Ours().median * 1e3, row.pairs.Bare().median * 1e3, row.peak,
                    row.added, row.barePeak);
    }
    std::printf("\ncost per MiB (median call), encrypted+compressed/text\n%8s %12s %12s %8s\n", "MiB", "ours ms/MiB",
                "bare ms/MiB", "ratio");
    for (const Row& row : g_rows) {
        if (row.label != "encrypted+compressed/text")
            continue;
        const double mib = static_cast<double>(row.mib);
        std::printf("%8zu %12.2f %12.2f %8.3f\n", row.mib, row.pairs.Ours().median * 1e3 / mib,
                    row.pairs.Bare().median * 1e3 / mib, row.pairs.TimeRatio().median);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::string(argv[1]) == "--worker")
        return bench::RunWorker(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            g_pairs = std::max(5, std::atoi(argv[i] + 8));
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    std::signal(SIGPIPE, SIG_IGN);
    Register();
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTables();
    return 0;
}
