// Run: build-dir/bench/cipher_bench
// EncryptStream and DecryptStream of a 64 MiB memory stream (AES-256-CBC, the
// document file form) against OpenSSL's EVP aes-256-cbc on the same bytes, in
// interleaved pairs: ours, OpenSSL, ours, OpenSSL... Each pair gives our
// throughput as a fraction of OpenSSL's; the table at the end shows the
// median with the smallest and largest pair. Both sides write into output
// memory they keep from one call to the next, and the outputs are compared
// byte for byte.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchPairs.h"
#include "cipher/Ciphers/rijndael.h"
#include "cipher/Hashes/sha256.h"
#include "platform/Stream.h"

namespace {

using borvik::MemoryStream;
using borvik::TCrypt_rijndael;
using borvik::TCrypt_sha256;
using Bytes = std::vector<std::uint8_t>;
namespace bench = borvik::bench;

constexpr std::size_t kSize = 64u << 20;
constexpr int kPairs = 21;
const std::string kPassPhrase = "benchmark pass phrase";

const Bytes& Data() {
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

struct Row {
    std::string name;
    bench::Pairs pairs;
    double target;
};
std::vector<Row> g_rows;

void Compare(benchmark::State& state, const char* name, bool encrypt, TCrypt_rijndael::BlockPath path, double target) {
    TCrypt_rijndael cipher;
    if (!cipher.SetPath(path)) {
        state.SkipWithError("no AES instructions on this CPU");
        return;
    }
    cipher.InitStr(kPassPhrase, TCrypt_sha256::Class());
    MemoryStream in(Data());
    MemoryStream out;
    out.SetSize(kSize);  // kept from call to call, as OpenSSL's output buffer is

    const KeyAndIv& k = DocumentKey();
    Bytes evpOut(kSize + 32);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);

    auto ours = [&] {
        in.Seek(0);
        out.Seek(0);
        cipher.Reset();
        const std::uint32_t n = encrypt ? cipher.EncryptStream(in, out, kSize) : cipher.DecryptStream(in, out, kSize);
        benchmark::DoNotOptimize(n);
    };
    auto bare = [&] {
        EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k.key.data(), k.iv.data(), encrypt ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
        int n = 0;
        EVP_CipherUpdate(ctx.get(), evpOut.data(), &n, Data().data(), static_cast<int>(kSize));
        benchmark::DoNotOptimize(n);
    };
    ours();  // one unrecorded pair: pages touched, caches warm
    bare();
    if (out.Size() != kSize || std::memcmp(out.Memory(), evpOut.data(), kSize) != 0) {
        state.SkipWithError("the output differs from OpenSSL's");
        return;
    }
    bench::Pairs pairs;
    for (auto _ : state) {
        const double o = bench::TimeOf(ours);
        const double b = bench::TimeOf(bare);
        pairs.Add(o, b);
        state.SetIterationTime(o);
    }
    const bench::Spread r = pairs.SpeedRatio();
    state.counters["x_openssl_median"] = r.median;
    state.counters["x_openssl_min"] = r.min;
    state.counters["x_openssl_max"] = r.max;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
    g_rows.push_back({name, pairs, target});
}

using Path = TCrypt_rijndael::BlockPath;
#define BORVIK_CIPHER_BENCH(label, ...) \
    BENCHMARK_CAPTURE(Compare, label, #label, __VA_ARGS__)->Unit(benchmark::kMillisecond)->Iterations(kPairs)->UseManualTime()
BORVIK_CIPHER_BENCH(EncryptStream, true, Path::AesNi, 0.9);
BORVIK_CIPHER_BENCH(DecryptStream, false, Path::AesNi, 0.8);
BORVIK_CIPHER_BENCH(EncryptStreamTable, true, Path::Table, 0.0);
BORVIK_CIPHER_BENCH(DecryptStreamTable, false, Path::Table, 0.0);
#undef BORVIK_CIPHER_BENCH

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nthroughput as a fraction of OpenSSL EVP, %d interleaved pairs of 64 MiB each\n", kPairs);
    std::printf("%-22s %8s %8s %8s %10s %10s %8s\n", "", "median", "min", "max", "ours ms", "EVP ms", "target");
    for (const Row& row : g_rows) {
        const bench::Spread r = row.pairs.SpeedRatio();
        std::printf("%-22s %8.2f %8.2f %8.2f %10.1f %10.1f %8s\n", row.name.c_str(), r.median, r.min, r.max,
                    row.pairs.Ours().median * 1e3, row.pairs.Bare().median * 1e3,
                    row.target > 0 ? (">= " + std::to_string(row.target).substr(0, 3)).c_str() : "-");
    }
    return 0;
}
