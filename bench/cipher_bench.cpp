// Run: build-dir/bench/cipher_bench
// Measures EncryptStream and DecryptStream of a 64 MiB buffer (AES-256-CBC,
// the document file form) against OpenSSL's EVP aes-256-cbc on the same
// buffer, then prints our throughput as a fraction of OpenSSL's.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cipher/Ciphers/rijndael.h"
#include "cipher/Hashes/sha256.h"
#include "platform/Stream.h"

namespace {

using borvik::MemoryStream;
using borvik::TCrypt_rijndael;
using borvik::TCrypt_sha256;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kSize = 64u << 20;
const std::string kPassPhrase = "benchmark pass phrase";

const Bytes& Plain() {
    static const Bytes data = [] {
        Bytes b(kSize);
        std::mt19937_64 rng(42);
        for (std::size_t i = 0; i < b.size(); i += 8) {
            const std::uint64_t v = rng();
            for (int j = 0; j < 8; ++j) b[i + j] = static_cast<std::uint8_t>(v >> (8 * j));
        }
        return b;
    }();
    return data;
}

// The key and initialisation vector the document form uses, for OpenSSL.
struct KeyAndIv {
    Bytes key = Bytes(32);
    Bytes iv = Bytes(16);
};

const KeyAndIv& DocumentKey() {
    static const KeyAndIv k = [] {
        KeyAndIv out;
        TCrypt_sha256 hash;
        hash.Init();
        hash.UpdateStr(kPassPhrase);
        hash.Final(out.key.data());
        TCrypt_rijndael cipher;
        cipher.InitStr(kPassPhrase, TCrypt_sha256::Class());
        cipher.GetIV(out.iv.data());
        return out;
    }();
    return k;
}

void StreamBench(benchmark::State& state, bool encrypt, TCrypt_rijndael::BlockPath path) {
    TCrypt_rijndael cipher;
    if (!cipher.SetPath(path)) {
        state.SkipWithError("no AES instructions on this CPU");
        return;
    }
    cipher.InitStr(kPassPhrase, TCrypt_sha256::Class());
    MemoryStream in(Plain());
    MemoryStream out;
    out.SetSize(kSize);  // the output is written over, never regrown
    for (auto _ : state) {
        in.Seek(0);
        out.Seek(0);
        cipher.Reset();
        const std::uint32_t n = encrypt ? cipher.EncryptStream(in, out, kSize) : cipher.DecryptStream(in, out, kSize);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.Memory());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}

void OpenSslBench(benchmark::State& state, bool encrypt) {
    const KeyAndIv& k = DocumentKey();
    const Bytes& in = Plain();
    Bytes out(kSize + 32);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    for (auto _ : state) {
        EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k.key.data(), k.iv.data(), encrypt ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
        int n = 0;
        EVP_CipherUpdate(ctx.get(), out.data(), &n, in.data(), static_cast<int>(kSize));
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}

// Five runs of each, reported as their median: the ratios compare medians, so
// a burst of other work on the machine during one run does not decide them.
using Path = TCrypt_rijndael::BlockPath;
#define BORVIK_CIPHER_BENCH(...) \
    BENCHMARK_CAPTURE(__VA_ARGS__)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true)
BORVIK_CIPHER_BENCH(StreamBench, EncryptStream, true, Path::AesNi);
BORVIK_CIPHER_BENCH(OpenSslBench, OpenSslEncrypt, true);
BORVIK_CIPHER_BENCH(StreamBench, DecryptStream, false, Path::AesNi);
BORVIK_CIPHER_BENCH(OpenSslBench, OpenSslDecrypt, false);
BORVIK_CIPHER_BENCH(StreamBench, EncryptStreamTable, true, Path::Table);
BORVIK_CIPHER_BENCH(StreamBench, DecryptStreamTable, false, Path::Table);
#undef BORVIK_CIPHER_BENCH

// Keeps each benchmark's throughput for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end() && !run.error_occurred) rates[run.benchmark_name()] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

void PrintRatio(const RatioReporter& reporter, const char* label, const std::string& ours, const std::string& theirs) {
    const auto a = reporter.rates.find(ours);
    const auto b = reporter.rates.find(theirs);
    if (a == reporter.rates.end() || b == reporter.rates.end() || b->second <= 0) {
        std::printf("%s: not measured\n", label);
        return;
    }
    std::printf("%s: %.2f of OpenSSL (%.0f MB/s against %.0f MB/s)\n", label, a->second / b->second, a->second / 1e6,
                b->second / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    const std::string suffix = "/min_time:0.500/repeats:5_median";
    const std::string openSslEncrypt = "OpenSslBench/OpenSslEncrypt" + suffix;
    const std::string openSslDecrypt = "OpenSslBench/OpenSslDecrypt" + suffix;
    PrintRatio(reporter, "EncryptStream AES-256-CBC", "StreamBench/EncryptStream" + suffix, openSslEncrypt);
    PrintRatio(reporter, "DecryptStream AES-256-CBC", "StreamBench/DecryptStream" + suffix, openSslDecrypt);
    PrintRatio(reporter, "EncryptStream, table path", "StreamBench/EncryptStreamTable" + suffix, openSslEncrypt);
    PrintRatio(reporter, "DecryptStream, table path", "StreamBench/DecryptStreamTable" + suffix, openSslDecrypt);
    return 0;
}
