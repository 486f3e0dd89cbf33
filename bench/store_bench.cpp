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
#include <openssl/evp.h>
#include <zlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/BenchPairs.h"
#include "bench/PeakMemory.h"
#include "platform/FileUtils.h"
#include "store/DocumentFiles.h"
#include "store/SharedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCabinet.h"

namespace {

namespace bench = borvik::bench;
using Bytes = std::vector<std::uint8_t>;

const char* const kKinds[] = {"text", "random"};
const char* const kFlagNames[] = {"plain", "encrypted", "compressed", "encrypted+compressed"};
int g_pairs = 7;

[[noreturn]] void Die(const std::string& what)
{
    std::fprintf(stderr, "store_bench: %s\n", what.c_str());
    std::exit(2);
}

// ---- files ----

// The source: text-like words or random bytes, written in pieces so that the
// parent never holds the file in memory.
void WriteSource(const std::string& path, int kind, std::size_t size)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        Die("cannot write " + path);
    std::mt19937_64 rng(7);
    static const char* const words[] = {"cabinet ", "document ", "folder ", "the ", "of ", "and ", "tax ", "2024 ",
                                        "invoice ", "Borvik ", "\n", "report ", "a ", "version ", "Anna ", "total "};
    Bytes piece(1 << 20);
    std::size_t at = 0;
    while (at < size) {
        const std::size_t n = std::min(piece.size(), size - at);
        std::size_t i = 0;
        if (kind == 1) {
            for (; i < n; ++i)
                piece[i] = static_cast<std::uint8_t>(rng());
        } else {
            while (i < n)
                for (const char* w = words[rng() % 16]; *w && i < n; ++w)
                    piece[i++] = static_cast<std::uint8_t>(*w);
        }
        if (std::fwrite(piece.data(), 1, n, out) != n)
            Die("cannot write " + path);
        at += n;
    }
    std::fclose(out);
}

bool SameContent(const std::string& a, const std::string& b)
{
    FILE* fa = std::fopen(a.c_str(), "rb");
    FILE* fb = std::fopen(b.c_str(), "rb");
    bool same = fa && fb;
    Bytes x(1 << 20);
    Bytes y(1 << 20);
    while (same) {
        const std::size_t na = std::fread(x.data(), 1, x.size(), fa);
        const std::size_t nb = std::fread(y.data(), 1, y.size(), fb);
        same = na == nb && std::memcmp(x.data(), y.data(), na) == 0;
        if (na == 0)
            break;
    }
    if (fa)
        std::fclose(fa);
    if (fb)
        std::fclose(fb);
    return same;
}

// ---- the bare steps ----

void ReadWhole(const std::string& path, std::uint8_t* into, std::size_t size)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t done = 0;
    while (fd >= 0 && done < size) {
        const ssize_t n = ::read(fd, into + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (fd >= 0)
        ::close(fd);
    if (done != size)
        Die("short read of " + path);
}

std::size_t FileBytes(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        Die("no file " + path);
    return static_cast<std::size_t>(info.st_size);
}

// What every replacing write of the program does: a fresh file beside the
// target, flushed, renamed over it, the directory flushed.
class BareReplace {
public:
    explicit BareReplace(std::string target) : target_(std::move(target)), fresh_(target_ + ".new")
    {
        fd_ = ::open(fresh_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd_ < 0)
            Die("cannot create " + fresh_);
    }
    void Write(const std::uint8_t* data, std::size_t count)
    {
        while (count > 0) {
            const ssize_t n = ::write(fd_, data, count);
            if (n <= 0)
                Die("cannot write " + fresh_);
            data += n;
            count -= static_cast<std::size_t>(n);
        }
    }
    void Commit()
    {
        ::fsync(fd_);
        ::close(fd_);
        ::rename(fresh_.c_str(), target_.c_str());
        const std::string dir = target_.substr(0, target_.rfind('/'));
        const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(d);
        ::close(d);
    }

private:
    std::string target_;
    std::string fresh_;
    int fd_ = -1;
};

class BareSide {
public:
    BareSide(std::string source, std::string dir, int flags)
        : source_(std::move(source)), body_(dir + "/bare.body"), copy_(dir + "/bare.copy"), flags_(flags),
          size_(FileBytes(source_)), plain_(size_), cipher_(size_), packed_(compressBound(size_)), piece_(1 << 20)
    {
        // Every page touched once, as the store's memory is by its first call.
        std::memset(plain_.data(), 0, plain_.size());
        std::memset(cipher_.data(), 0, cipher_.size());
        std::memset(packed_.data(), 0, packed_.size());
        ctx_.reset(EVP_CIPHER_CTX_new());
    }

    void Call()
    {
        // Storing.
        if (flags_ == 0) {
            Copy(source_, body_);
        } else {
            ReadWhole(source_, plain_.data(), size_);
            const std::uint8_t* current = plain_.data();
            std::size_t length = size_;
            if (flags_ & 1) {
                Cipher(plain_.data(), cipher_.data(), size_, true);
                current = cipher_.data();
            }
            if (flags_ & 2) {
                uLongf packed = static_cast<uLongf>(packed_.size());
                if (compress2(packed_.data(), &packed, current, length, Z_DEFAULT_COMPRESSION) != Z_OK)
                    Die("compress2 failed");
                current = packed_.data();
                length = packed;
            }
            BareReplace body(body_);
            body.Write(current, length);
            body.Commit();
        }
        // Reading back.
        if (flags_ == 0) {
            Copy(body_, copy_);
            return;
        }
        const std::size_t stored = FileBytes(body_);
        std::uint8_t* storedBytes = flags_ & 2 ? packed_.data() : cipher_.data();
        ReadWhole(body_, storedBytes, stored);
        const std::uint8_t* current = storedBytes;
        if (flags_ & 2) {
            std::uint8_t* into = flags_ & 1 ? cipher_.data() : plain_.data();
            uLongf length = static_cast<uLongf>(size_);
            if (uncompress(into, &length, storedBytes, stored) != Z_OK || length != size_)
                Die("uncompress failed");
            current = into;
        }
        if (flags_ & 1) {
            Cipher(current, plain_.data(), size_, false);
            current = plain_.data();
        }
        BareReplace copy(copy_);
        copy.Write(current, size_);
        copy.Commit();
    }

    bool Verify() { return SameContent(source_, copy_); }
    void Clean() { (void)borvik::DeleteFileIfExists(copy_); }

private:
    void Copy(const std::string& from, const std::string& to)
    {
        const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        BareReplace out(to);
        for (;;) {
            const ssize_t n = ::read(in, piece_.data(), piece_.size());
            if (n <= 0)
                break;
            out.Write(piece_.data(), static_cast<std::size_t>(n));
        }
        ::close(in);
        out.Commit();
    }

    void Cipher(const std::uint8_t* in, std::uint8_t* out, std::size_t size, bool encrypt)
    {
        static const unsigned char key[32] = {1, 2, 3};
        static const unsigned char iv[16] = {4, 5, 6};
        EVP_CipherInit_ex(ctx_.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(ctx_.get(), 0);
        int n = 0;
        // The sizes here are whole blocks: the document form's short last block never arises.
        EVP_CipherUpdate(ctx_.get(), out, &n, in, static_cast<int>(size / 16 * 16));
    }

    struct CtxFree {
        void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
    };

    std::string source_;
    std::string body_;
    std::string copy_;
    int flags_;
    std::size_t size_;
    Bytes plain_;
    Bytes cipher_;
    Bytes packed_;
    Bytes piece_;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx_;
};

// ---- our side ----

class StoreSide {
public:
    StoreSide(std::string source, int flags) : source_(std::move(source)), flags_(flags)
    {
        borvik::ENCRYPTION_KEY = "benchmark document pass phrase";
        cabinet_.Exec("insert into document (id, folder_id, name, type, encrypted, compressed) values (1, 1, 'Big', "
                      "'.bin', " +
                      std::to_string(flags & 1) + ", " + std::to_string((flags >> 1) & 1) + ")");
    }

    void Call()
    {
        const std::string error = borvik::CopyDocumentToFolder(1, 1, source_, flags_ & 1, flags_ & 2, false);
        if (!error.empty())
            Die("storing failed: " + error);
        copy_ = borvik::GetTempFile(1, 0);
    }

    bool Verify() { return SameContent(source_, copy_); }
    void Clean()
    {
        (void)borvik::DeleteFileIfExists(copy_);
        cabinet_.Ui().ClearLog();
    }

private:
    borvik::test::TestCabinet cabinet_;
    std::string source_;
    std::string copy_;
    int flags_;
};

// One side's process: each 'r' on standard input runs one call, then checks
// the working copy, and answers "<seconds> <peak bytes>" or "error".
template <class Side>
int WorkerLoop(Side& side)
{
    const std::int64_t settled = bench::StatusBytes("VmRSS");  // before the first call
    char command = 0;
    while (::read(0, &command, 1) == 1 && command == 'r') {
        const double seconds = bench::TimeOf([&] { side.Call(); });
        const bool same = side.Verify();
        side.Clean();
        const std::string answer = same ? std::to_string(seconds) + " " + std::to_string(bench::StatusBytes("VmHWM")) +
                                              " " + std::to_string(settled) + "\n"
                                        : std::string("error\n");
        if (::write(1, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size()))
            return 1;
    }
    return 0;
}

int RunWorker(const std::string& side, const std::string& source, const std::string& dir, int flags)
{
    if (side == "store") {
        StoreSide store(source, flags);
        return WorkerLoop(store);
    }
    BareSide bare(source, dir, flags);
    return WorkerLoop(bare);
}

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
    WriteSource(source, kind, size);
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
        return RunWorker(argv[2], argv[3], argv[4], std::atoi(argv[5]));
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
