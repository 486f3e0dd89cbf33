// The archive writer and reader against zlib's one-shot calls on the same
// 64 MiB buffer of mixed data. Run: build/bench/archive_bench
// At the end it prints writer/compress2 and reader/uncompress throughput
// ratios and the peak heap of each of ours as a multiple of the input size.

#include "archive/zarchive.h"
#include "platform/FileUtils.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <unistd.h>

// ---- heap accounting: every operator new is counted, so a run's peak is known ----

namespace {

std::atomic<std::int64_t> g_live {0};
std::atomic<std::int64_t> g_peak {0};
constexpr std::size_t kHeader = 16;

void* CountedAlloc(std::size_t size)
{
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    std::int64_t live = g_live.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    std::int64_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return block + kHeader;
}

void CountedFree(void* pointer)
{
    if (!pointer)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    g_live.fetch_sub(static_cast<std::int64_t>(*reinterpret_cast<std::size_t*>(block)));
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void operator delete(void* pointer) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { CountedFree(pointer); }

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kSize = 64u << 20;

// Text, structured records and a little noise, in 64 KiB stretches.
const Bytes& Input()
{
    static const Bytes data = [] {
        Bytes out;
        out.reserve(kSize);
        std::mt19937 random(2024);
        static const char* words[] = {"cabinet ", "folder ", "document ", "history ", "version ",
                                      "invoice ", "2024-03-01 ", "total: ", "\n", "the ", "and "};
        std::uint32_t record = 0;
        while (out.size() < kSize) {
            switch (random() % 10) {
            case 0:  // noise
                for (int i = 0; i < 65536; ++i)
                    out.push_back(static_cast<std::uint8_t>(random()));
                break;
            case 1: case 2: case 3:  // records
                for (int i = 0; i < 4096; ++i, ++record) {
                    std::uint32_t fields[4] = {record, record * 7u, 0x42u, static_cast<std::uint32_t>(random() % 100)};
                    auto* p = reinterpret_cast<const std::uint8_t*>(fields);
                    out.insert(out.end(), p, p + sizeof fields);
                }
                break;
            default:  // text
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
        out.resize(kSize);
        return out;
    }();
    return data;
}

std::string InputFile()
{
    static const std::string path = [] {
        std::string name = borvik::SystemTempDir() + "borvik_bench_" + std::to_string(::getpid()) + ".bin";
        borvik::FileStream file(name, borvik::FileStream::Mode::Create);
        file.WriteBuffer(Input().data(), Input().size());
        return name;
    }();
    return path;
}

const Bytes& Archive()
{
    static const Bytes bytes = [] {
        borvik::MemoryStream out;
        borvik::TZarWriteArchive writer;
        writer.SetStream(&out);
        writer.InputFiles().Add(InputFile());
        if (!writer.CreateArchive())
            std::abort();
        return out.TakeBytes();
    }();
    return bytes;
}

std::map<std::string, double> g_peakRatio;

void BM_WriterCreateArchive(benchmark::State& state)
{
    const std::string path = InputFile();
    std::int64_t peak = 0;
    for (auto _ : state) {
        std::int64_t before = g_live.load();
        g_peak.store(before);
        borvik::MemoryStream out;
        borvik::TZarWriteArchive writer;
        writer.SetStream(&out);
        writer.InputFiles().Add(path);
        benchmark::DoNotOptimize(writer.CreateArchive());
        peak = std::max(peak, g_peak.load() - before);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
    state.counters["peak_heap_x_input"] = static_cast<double>(peak) / kSize;
    g_peakRatio["writer"] = static_cast<double>(peak) / kSize;
}

void BM_Compress2(benchmark::State& state)
{
    const Bytes& input = Input();
    Bytes out(compressBound(kSize));
    for (auto _ : state) {
        uLongf length = static_cast<uLongf>(out.size());
        if (compress2(out.data(), &length, input.data(), kSize, 6) != Z_OK)
            state.SkipWithError("compress2 failed");
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

// Reused: the destination keeps its memory from one run to the next, as the
// reused output buffer of BM_Uncompress does. Fresh: a new destination each run.
void ReaderExtract(benchmark::State& state, bool reuse)
{
    borvik::MemoryStream archive(Archive());
    borvik::MemoryStream reused;
    std::int64_t peak = 0;
    for (auto _ : state) {
        std::int64_t before = g_live.load();
        g_peak.store(before);
        borvik::MemoryStream fresh;
        borvik::MemoryStream& out = reuse ? reused : fresh;
        borvik::TZarReadArchive reader(archive);
        reader.ExtractFileToStream(0, out);
        if (out.Size() != kSize)
            state.SkipWithError("wrong size");
        peak = std::max(peak, g_peak.load() - before);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
    state.counters["compressed_x_input"] = static_cast<double>(Archive().size()) / kSize;
    if (!reuse) {
        state.counters["peak_heap_x_input"] = static_cast<double>(peak) / kSize;
        g_peakRatio["reader"] = static_cast<double>(peak) / kSize;
    }
}

void BM_ReaderExtractReused(benchmark::State& state) { ReaderExtract(state, true); }
void BM_ReaderExtractFresh(benchmark::State& state) { ReaderExtract(state, false); }

const Bytes& Packed()
{
    static const Bytes packed = [] {
        uLongf length = compressBound(kSize);
        Bytes out(length);
        if (compress2(out.data(), &length, Input().data(), kSize, 6) != Z_OK)
            std::abort();
        out.resize(length);
        return out;
    }();
    return packed;
}

void BM_UncompressReused(benchmark::State& state)
{
    const Bytes& packed = Packed();
    Bytes out(kSize);
    for (auto _ : state) {
        uLongf length = kSize;
        if (uncompress(out.data(), &length, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || length != kSize)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_UncompressFresh(benchmark::State& state)
{
    const Bytes& packed = Packed();
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[kSize]);
        uLongf length = kSize;
        if (uncompress(out.get(), &length, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || length != kSize)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

// Three repetitions each; the ratios use the best of them, which is the figure
// least disturbed by whatever else the machine is doing.
BENCHMARK(BM_WriterCreateArchive)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_Compress2)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_ReaderExtractReused)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_UncompressReused)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_ReaderExtractFresh)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3);
BENCHMARK(BM_UncompressFresh)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3);

// Keeps each benchmark's best time per iteration to print the ratios after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            auto [at, added] = seconds.emplace(run.run_name.function_name, run.GetAdjustedRealTime());
            if (!added)
                at->second = std::min(at->second, run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* theirs) {
        auto a = reporter.seconds.find(ours);
        auto b = reporter.seconds.find(theirs);
        return a == reporter.seconds.end() || b == reporter.seconds.end() ? 0.0 : b->second / a->second;
    };
    std::printf("\nwriter throughput / compress2:  %.3f (target >= 0.9)\n", ratio("BM_WriterCreateArchive", "BM_Compress2"));
    std::printf("reader throughput / uncompress, output memory reused: %.3f (target >= 0.8)\n",
                ratio("BM_ReaderExtractReused", "BM_UncompressReused"));
    std::printf("reader throughput / uncompress, fresh output memory:  %.3f (target >= 0.8)\n",
                ratio("BM_ReaderExtractFresh", "BM_UncompressFresh"));
    for (const auto& [name, value] : g_peakRatio)
        std::printf("%s peak heap: %.2f x input\n", name.c_str(), value);
    ::unlink(InputFile().c_str());
    return 0;
}
