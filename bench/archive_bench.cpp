// Run: build-dir/bench/archive_bench
// The archive writer and reader against zlib's one-shot compress2 and
// uncompress at the same level, on the same 64 MiB of mixed data, in
// interleaved pairs (ours, zlib, ours, zlib...). Both sides write into output
// memory kept from one call to the next; what each side makes is checked (the
// archive is read back by zlib, the unpacked bytes compared with the input).
// The table at the end gives our throughput as a fraction of zlib's (median,
// smallest and largest pair) and, for one more call of each with fresh output
// memory, how far the resident memory rose, as a multiple of the output.

#include "archive/zarchive.h"
#include "bench/BenchPairs.h"
#include "bench/PeakMemory.h"
#include "platform/FileUtils.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace bench = borvik::bench;
constexpr std::size_t kSize = 64u << 20;
// Each benchmark runs exactly this many iterations, each of them one timed pair.
constexpr int kPairs = 15;

// Text, structured records and a little noise, in 64 KiB stretches.
const Bytes& Input()
{
    // Built once, on first use; the fixed seed gives the same bytes on every run.
    static const Bytes data = [] {
        Bytes out;
        out.reserve(kSize);
        std::mt19937 random(2024);
        static const char* words[] = {"cabinet ", "folder ", "document ", "history ", "version ",
                                      "invoice ", "2024-03-01 ", "total: ", "\n", "the ", "and "};
        std::uint32_t record = 0;
        while (out.size() < kSize) {
            // Each stretch's kind comes from random() % 10: 0 gives noise (1 in 10), 1 to 3
            // records (3 in 10), the rest text (6 in 10).
            switch (random() % 10) {
            case 0:  // noise
                for (int i = 0; i < 65536; ++i)
                    out.push_back(static_cast<std::uint8_t>(random()));
                break;
            case 1: case 2: case 3:  // records
                // 4096 records of four 32-bit fields, 16 bytes each, make 64 KiB; the fields are
                // copied in the host's byte order, and the counter runs on across stretches.
                for (int i = 0; i < 4096; ++i, ++record) {
                    std::uint32_t fields[4] = {record, record * 7u, 0x42u, static_cast<std::uint32_t>(random() % 100)};
                    auto* p = reinterpret_cast<const std::uint8_t*>(fields);
                    out.insert(out.end(), p, p + sizeof fields);
                }
                break;
            default:  // text
                // Words are added while the size is not a multiple of 65536, or while the buffer
                // is empty. A word that leaves the size less than 9 bytes past such a multiple
                // ends the stretch: from 65530, "invoice " gives 65538, remainder 2.
                while (out.size() % 65536 != 0 || out.empty()) {
                    const char* word = words[random() % 11];
                    for (const char* c = word; *c; ++c)
                        out.push_back(static_cast<std::uint8_t>(*c));
                    if (out.size() % 65536 < 9)
                        break;
                }
                break;
            }
        }
        // The last stretch can run past 64 MiB; the resize cuts the data to exactly kSize.
        out.resize(kSize);
        return out;
    }();
    return data;
}

std::string InputFile()
{
    // Written once and named with the process id, so runs at the same time use different files;
    // main unlinks it at the end.
    static const std::string path = [] {
        std::string name = borvik::SystemTempDir() + "borvik_bench_" + std::to_string(::getpid()) + ".bin";
        borvik::FileStream file(name, borvik::FileStream::Mode::Create);
        file.WriteBuffer(Input().data(), Input().size());
        return name;
    }();
    return path;
}

// The size is set to 0 before each write, so every archive starts from an empty stream. It holds
// the one input file, and a failed write aborts the whole run.
void MakeArchive(borvik::MemoryStream& out)
{
    out.SetSize(0);
    borvik::TZarWriteArchive writer;
    writer.SetStream(&out);
    writer.InputFiles().Add(InputFile());
    if (!writer.CreateArchive())
        std::abort();
}

// One line of the final table: the timed pairs, the throughput target, and the memory rise as a
// multiple of the output, with its own target.
struct Row {
    std::string name;
    bench::Pairs pairs;
    double target;
    double peakRatio;
    double peakTarget;
};
// Report fills this as each benchmark ends; main prints it after the runs.
std::vector<Row> g_rows;

void Report(benchmark::State& state, const char* name, const bench::Pairs& pairs, double target, double peak,
            double peakTarget)
{
    // SpeedRatio is zlib's time over ours: a median of 0.95 means our call took about 1.05 times
    // as long as zlib's.
    const bench::Spread r = pairs.SpeedRatio();
    state.counters["x_zlib_median"] = r.median;
    state.counters["x_zlib_min"] = r.min;
    state.counters["x_zlib_max"] = r.max;
    state.counters["peak_x_output"] = peak;
    // Bytes processed are the iterations times 64 MiB, from which the library shows a throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
    g_rows.push_back({name, pairs, target, peak, peakTarget});
}

void Writer(benchmark::State& state)
{
    const Bytes& input = Input();
    borvik::MemoryStream ours;
    Bytes theirs(compressBound(kSize));
    uLongf theirLength = 0;
    auto bare = [&] {
        theirLength = static_cast<uLongf>(theirs.size());
        if (compress2(theirs.data(), &theirLength, input.data(), kSize, Z_DEFAULT_COMPRESSION) != Z_OK)
            std::abort();
    };
    // One unrecorded call of each side before the loop touches the output pages and gives the
    // check below an archive to inspect.
    MakeArchive(ours);
    bare();
    // Check: zlib inflates the archive's entry to the input (a single entry
    // lies behind the header and the table).
    {
        borvik::TZarReadArchive reader(ours);
        // The entry's Position and CompressedSize mark the bytes that uncompress must turn back
        // into the whole input.
        const borvik::TTOCEntry entry = reader.GetTocEntry(0);
        Bytes back(kSize);
        uLongf length = kSize;
        if (uncompress(back.data(), &length, ours.Memory() + entry.Position, static_cast<uLong>(entry.CompressedSize)) !=
                Z_OK ||
            length != kSize || back != input) {
            state.SkipWithError("the archive does not hold the input");
            return;
        }
    }
    bench::Pairs pairs;
    for (auto _ : state) {
        // Ours runs first in each pair. Only our time goes to the library as the iteration time,
        // while zlib's is kept in pairs for the ratios.
        const double o = bench::TimeOf([&] { MakeArchive(ours); });
        const double b = bench::TimeOf(bare);
        pairs.Add(o, b);
        state.SetIterationTime(o);
    }
    // The output of the last timed call is the divisor for the memory rise.
    const double output = static_cast<double>(ours.Size());
    ours.SetSize(0);
    std::int64_t rise = 0;
    {
        // The peak restarts at the present resident size, and the rise is how far one write into a
        // new stream lifted it: 20 MiB of output and a 22 MiB rise give 1.1, under the 1.2 target.
        const std::int64_t before = bench::RestartHighWaterMark();
        borvik::MemoryStream fresh;
        MakeArchive(fresh);
        rise = bench::RiseSince(before);
    }
    Report(state, "writer / compress2", pairs, 0.95, static_cast<double>(rise) / output, 1.2);
}

void Reader(benchmark::State& state)
{
    const Bytes& input = Input();
    borvik::MemoryStream archive;
    MakeArchive(archive);
    // Reading the table once up front gives zlib exactly the packed bytes that the reader unpacks.
    const borvik::TTOCEntry entry = borvik::TZarReadArchive(archive).GetTocEntry(0);
    const std::uint8_t* packed = archive.Memory() + entry.Position;
    const auto packedSize = static_cast<uLong>(entry.CompressedSize);

    borvik::MemoryStream ours;
    Bytes theirs(kSize);
    // A new reader is built on every call, so its setup is timed as well.
    auto oursCall = [&] {
        borvik::TZarReadArchive reader(archive);
        reader.ExtractFileToStream(0, ours);
    };
    auto bare = [&] {
        uLongf length = kSize;
        if (uncompress(theirs.data(), &length, packed, packedSize) != Z_OK || length != kSize)
            std::abort();
    };
    oursCall();
    bare();
    // Both outputs must equal the input before anything is timed.
    if (ours.Bytes() != input || theirs != input) {
        state.SkipWithError("unpacked bytes differ from the input");
        return;
    }
    bench::Pairs pairs;
    for (auto _ : state) {
        const double o = bench::TimeOf(oursCall);
        const double b = bench::TimeOf(bare);
        pairs.Add(o, b);
        state.SetIterationTime(o);
    }
    ours.SetSize(0);
    std::int64_t rise = 0;
    {
        const std::int64_t before = bench::RestartHighWaterMark();
        borvik::MemoryStream fresh;
        borvik::TZarReadArchive reader(archive);
        reader.ExtractFileToStream(0, fresh);
        rise = bench::RiseSince(before);
    }
    // The reader's rise is divided by kSize, because its output is the unpacked input.
    Report(state, "reader / uncompress", pairs, 0.9, static_cast<double>(rise) / kSize, 1.2);
}

// With UseManualTime, the reported time is our side's alone, as set by SetIterationTime.
BENCHMARK(Writer)->Unit(benchmark::kMillisecond)->Iterations(kPairs)->UseManualTime();
BENCHMARK(Reader)->Unit(benchmark::kMillisecond)->Iterations(kPairs)->UseManualTime();

}  // namespace

// The benchmarks run first and fill g_rows; the table is printed only after Shutdown.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nthroughput as a fraction of zlib's one-shot call, %d interleaved pairs of 64 MiB\n", kPairs);
    std::printf("%-22s %7s %7s %7s %9s %9s %7s %12s %7s\n", "", "median", "min", "max", "ours ms", "zlib ms", "target",
                "peak x out", "target");
    for (const Row& row : g_rows) {
        const bench::Spread r = row.pairs.SpeedRatio();
        std::printf("%-22s %7.3f %7.3f %7.3f %9.1f %9.1f %7.2f %12.2f %7.2f\n", row.name.c_str(), r.median, r.min, r.max,
                    row.pairs.Ours().median * 1e3, row.pairs.Bare().median * 1e3, row.target, row.peakRatio,
                    row.peakTarget);
    }
    ::unlink(InputFile().c_str());
    return 0;
}
