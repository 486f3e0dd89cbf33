// Run: build-dir/bench/store_bench
// Stores a 64 MiB file as a document body and makes a working copy of it
// again, for each of the four flag combinations and for text-like and random
// bytes, and runs the bare steps on the same bytes: two file copies flushed to
// the disk (as every copy the program makes), OpenSSL AES-256-CBC one way and
// back, zlib compress2 and uncompress, each on bytes already in memory. Prints the
// ratio of the two times and the peak memory of one store and read-back as a
// multiple of the file size.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/FileUtils.h"
#include "store/Database.h"
#include "store/DocumentFiles.h"
#include "store/SharedState.h"
#include "tests/support/TestCabinet.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kSize = 64u << 20;
const char* const kKinds[] = {"text", "random"};
const char* const kFlagNames[] = {"plain", "encrypted", "compressed", "encrypted+compressed"};

Bytes MakeData(int kind)
{
    Bytes b(kSize);
    std::mt19937_64 rng(7);
    if (kind == 1) {
        for (auto& x : b)
            x = static_cast<std::uint8_t>(rng());
        return b;
    }
    static const char* const words[] = {"cabinet ", "document ", "folder ", "the ", "of ", "and ", "tax ", "2024 ",
                                        "invoice ", "Borvik ", "\n", "report ", "a ", "version ", "Anna ", "total "};
    std::size_t at = 0;
    while (at < b.size())
        for (const char* w = words[rng() % 16]; *w && at < b.size(); ++w)
            b[at++] = static_cast<std::uint8_t>(*w);
    return b;
}

void WriteFile(const std::string& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes ReadFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    Bytes b(static_cast<std::size_t>(size > 0 ? size : 0));
    std::size_t done = 0;
    while (done < b.size()) {
        ssize_t n = ::pread(fd, b.data() + done, b.size() - done, static_cast<off_t>(done));
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return b;
}

// The bare file copy: read and write in large steps, then flush to the disk.
void BareCopy(const std::string& source, const std::string& target)
{
    int in = ::open(source.c_str(), O_RDONLY);
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got <= 0)
            break;
        if (::write(out, buffer.data(), static_cast<std::size_t>(got)) != got)
            break;
    }
    ::fsync(out);
    ::close(out);
    ::close(in);
}

Bytes BareCipher(const Bytes& in, bool encrypt)
{
    static const unsigned char key[32] = {1, 2, 3};
    static const unsigned char iv[16] = {4, 5, 6};
    Bytes out(in.size() + 32);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int n = 0;
    EVP_CipherUpdate(ctx.get(), out.data(), &n, in.data(), static_cast<int>(in.size() / 16 * 16));
    out.resize(in.size());
    return out;
}

// A fresh cabinet for the whole run, with the document row the reads need.
struct Setup {
    borvik::test::TestCabinet cabinet;
    std::string source;
    std::map<int, Bytes> data;
    Setup()
    {
        borvik::ENCRYPTION_KEY = "benchmark document pass phrase";
        source = cabinet.Dir() / "source.bin";
        cabinet.Exec("insert into document (id, folder_id, name, type) values (1, 1, 'Big', '.bin')");
    }
    const Bytes& Data(int kind)
    {
        auto it = data.find(kind);
        if (it == data.end())
            it = data.emplace(kind, MakeData(kind)).first;
        return it->second;
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void PrepareSource(int kind, int flags)
{
    Setup& s = TheSetup();
    WriteFile(s.source, s.Data(kind));
    s.cabinet.Exec("update document set encrypted=" + std::to_string(flags & 1) +
                   ", compressed=" + std::to_string((flags >> 1) & 1) + " where id=1");
}

bool StoreAndReadBack(int flags)
{
    const std::string error = borvik::CopyDocumentToFolder(1, 1, TheSetup().source, flags & 1, flags & 2, false);
    if (!error.empty())
        return false;
    const std::string copy = borvik::GetTempFile(1, 0);
    (void)borvik::DeleteFileIfExists(copy);
    return true;
}

std::int64_t StatusKiB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string wanted = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(wanted, 0) == 0)
            return std::stoll(line.substr(wanted.size()));
    return -1;
}

std::map<std::string, double> g_peak;

void Store(benchmark::State& state)
{
    const int flags = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    PrepareSource(kind, flags);
    TheSetup().data.clear();  // the source bytes are not the store's memory
    {
        // Peak memory of one store and read-back above what the process held
        // before, with the memory earlier runs freed handed back first.
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const std::int64_t before = StatusKiB("VmRSS");
        if (!StoreAndReadBack(flags)) {
            state.SkipWithError("storing failed");
            return;
        }
        const double peak = static_cast<double>(StatusKiB("VmHWM") - before) * 1024.0 / kSize;
        state.counters["peak_x_size"] = peak;
        g_peak[std::string(kFlagNames[flags]) + "/" + kKinds[kind]] = peak;
    }
    for (auto _ : state)
        if (!StoreAndReadBack(flags))
            state.SkipWithError("storing failed");
    state.SetLabel(std::string(kFlagNames[flags]) + "/" + kKinds[kind]);
}

void Bare(benchmark::State& state)
{
    const int flags = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    PrepareSource(kind, flags);
    const std::string body = TheSetup().cabinet.Dir() / "bare.body";
    const std::string copy = TheSetup().cabinet.Dir() / "bare.copy";
    for (auto _ : state) {
        // Storing: a file copy, the encryption, the compression.
        BareCopy(TheSetup().source, body);
        state.PauseTiming();
        Bytes current = ReadFile(TheSetup().source);
        state.ResumeTiming();
        if (flags & 1)
            current = BareCipher(current, true);
        if (flags & 2) {
            Bytes packed(compressBound(current.size()));
            uLongf packedSize = packed.size();
            compress2(packed.data(), &packedSize, current.data(), current.size(), Z_DEFAULT_COMPRESSION);
            packed.resize(packedSize);
            current = std::move(packed);
        }
        // Reading back: a file copy, the decompression, the decryption.
        BareCopy(body, copy);
        if (flags & 2) {
            Bytes unpacked(kSize);
            uLongf unpackedSize = unpacked.size();
            uncompress(unpacked.data(), &unpackedSize, current.data(), current.size());
            current = std::move(unpacked);
        }
        if (flags & 1)
            current = BareCipher(current, false);
        benchmark::DoNotOptimize(current.data());
    }
    state.SetLabel(std::string(kFlagNames[flags]) + "/" + kKinds[kind]);
}

void Arguments(benchmark::internal::Benchmark* b)
{
    for (int kind = 0; kind < 2; ++kind)
        for (int flags = 0; flags < 4; ++flags)
            b->Args({flags, kind});
}

// The machine is shared, so each side keeps the best of three repetitions.
double Fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(Store)->Apply(Arguments)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)
    ->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true);
BENCHMARK(Bare)->Apply(Arguments)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3)
    ->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true);

// Keeps each run's time for the table printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports)
            if (!run.error_occurred && run.aggregate_name == "min")
                times[run.run_name.function_name][run.report_label] = run.GetAdjustedRealTime();
    }
    std::map<std::string, std::map<std::string, double>> times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-28s %10s %10s %8s %12s\n", "store + read back", "ours ms", "bare ms", "ratio", "peak x size");
    for (const auto& [label, ours] : reporter.times["Store"]) {
        const auto bare = reporter.times["Bare"].find(label);
        if (bare == reporter.times["Bare"].end())
            continue;
        std::printf("%-28s %10.0f %10.0f %8.2f %12.2f\n", label.c_str(), ours, bare->second, ours / bare->second,
                    g_peak[label]);
    }
    benchmark::Shutdown();
    return 0;
}
