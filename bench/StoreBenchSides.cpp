/*
 * Each side of the store benchmark runs in its own process as a worker that reads one-byte
 * commands from standard input and writes one answer line per call to standard output. RunWorker
 * picks StoreSide, which stores the source through CopyDocumentToFolder into a test cabinet, or
 * BareSide, which does the same steps directly with zlib, OpenSSL and POSIX file calls. On both
 * sides, flag bit 0 turns on the cipher and bit 1 compression. WorkerLoop times Call, then checks
 * the working copy against the source with SameContent, then removes it with Clean, so each call
 * starts from the same files.
 */
#include "bench/StoreBenchSides.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/BenchPairs.h"
#include "bench/PeakMemory.h"
#include "platform/FileUtils.h"
#include "platform/WorkPulse.h"
#include "store/DocumentFiles.h"
#include "store/SharedState.h"
#include "tests/support/TestCabinet.h"

namespace borvik::bench {

namespace {

using Bytes = std::vector<std::uint8_t>;

}  // namespace

// Exits with status 2, apart from WorkerLoop's 0 (input ended or a command other than 'r') and 1
// (an answer could not be written).
void Die(const std::string& what)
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
    // A fixed seed makes every run write the same bytes, so both sides and repeated runs work on
    // identical sources.
    std::mt19937_64 rng(7);
    static const char* const words[] = {"cabinet ", "document ", "folder ", "the ", "of ", "and ", "tax ", "2024 ",
                                        "invoice ", "Borvik ", "\n", "report ", "a ", "version ", "Anna ", "total "};
    // One 1 MiB buffer is refilled for each piece: a 2.5 MiB source takes two full pieces and a
    // last one of 0.5 MiB.
    Bytes piece(1 << 20);
    std::size_t at = 0;
    while (at < size) {
        const std::size_t n = std::min(piece.size(), size - at);
        std::size_t i = 0;
        if (kind == 1) {
            for (; i < n; ++i)
                piece[i] = static_cast<std::uint8_t>(rng());
        } else {
            // A word may be cut off at the end of a piece, because the inner loop also stops at n;
            // the next piece then starts with a fresh word.
            while (i < n)
                for (const char* w = words[rng() % 16]; *w && i < n; ++w)
                    piece[i++] = static_cast<std::uint8_t>(*w);
        }
        // A short write ends the process rather than leave a truncated source behind.
        if (std::fwrite(piece.data(), 1, n, out) != n)
            Die("cannot write " + path);
        at += n;
    }
    std::fclose(out);
}

// If either file cannot be opened, the answer is false and nothing is read.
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
        // Each round must read equal counts and equal bytes. The loop ends only when both files
        // reach their end together (na == nb == 0) or at the first difference: files of 3 and 4
        // bytes give na 3 and nb 4 and so differ.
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

namespace {

// ---- the bare steps ----

void ReadWhole(const std::string& path, std::uint8_t* into, std::size_t size)
{
    // read may return fewer bytes than asked, hence the loop. A file that cannot be opened, or
    // that ends before `size` bytes, leaves done short and ends the process.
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

// The size comes from stat, without opening the file; a missing file ends the process.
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
    // The fresh file is the target's name with ".new" appended. It is created or truncated,
    // readable and writable by the owner only.
    explicit BareReplace(std::string target) : target_(std::move(target)), fresh_(target_ + ".new")
    {
        fd_ = ::open(fresh_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd_ < 0)
            Die("cannot create " + fresh_);
    }
    void Write(const std::uint8_t* data, std::size_t count)
    {
        // write may take fewer bytes than asked, so the loop moves past each partial write until
        // count reaches 0; a write of none ends the process.
        while (count > 0) {
            const ssize_t n = ::write(fd_, data, count);
            if (n <= 0)
                Die("cannot write " + fresh_);
            data += n;
            count -= static_cast<std::size_t>(n);
        }
    }
    // The data is flushed before the rename, so the target never names a file whose bytes are not
    // yet on disk. The directory is flushed after it, so the rename itself is kept.
    void Commit()
    {
        ::fsync(fd_);
        ::close(fd_);
        ::rename(fresh_.c_str(), target_.c_str());
        // The directory is the target's path up to its last slash: "dir/bare.body" gives "dir".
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
    // Every buffer is sized from the source once: plain and cipher hold the whole file, packed
    // holds zlib's worst-case compressed size, and piece is the 1 MiB copy buffer.
    BareSide(std::string source, std::string dir, int flags)
        : source_(std::move(source)), body_(dir + "/bare.body"), copy_(dir + "/bare.copy"), flags_(flags),
          size_(FileBytes(source_)), plain_(size_), cipher_(size_), packed_(compressBound(size_)), piece_(1 << 20)
    {
        // Every page touched once, as the store's memory is by its first call.
        std::memset(plain_.data(), 0, plain_.size());
        std::memset(cipher_.data(), 0, cipher_.size());
        std::memset(packed_.data(), 0, packed_.size());
        // One cipher context is made here and reused by every Cipher call.
        ctx_.reset(EVP_CIPHER_CTX_new());
    }

    // With flags 0 both storing and reading back are plain file copies. Otherwise the whole source
    // passes through memory, cipher first and then compression, and reading back undoes them in
    // reverse order.
    void Call()
    {
        // Storing.
        if (flags_ == 0) {
            Copy(source_, body_);
        } else {
            ReadWhole(source_, plain_.data(), size_);
            // current and length follow whichever buffer holds the latest stage's output.
            const std::uint8_t* current = plain_.data();
            std::size_t length = size_;
            if (flags_ & 1) {
                Cipher(plain_.data(), cipher_.data(), size_, true);
                current = cipher_.data();
            }
            if (flags_ & 2) {
                // compress2 takes the buffer's capacity in and gives back the compressed length.
                // It packs current, so with flags 3 it packs the ciphertext.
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
        // The stored length is taken from the file, because the compressed length is not kept from
        // storing to reading back.
        const std::size_t stored = FileBytes(body_);
        // A compressed body is read into packed, a body that is only enciphered into cipher.
        std::uint8_t* storedBytes = flags_ & 2 ? packed_.data() : cipher_.data();
        ReadWhole(body_, storedBytes, stored);
        const std::uint8_t* current = storedBytes;
        if (flags_ & 2) {
            // Unpacking lands in cipher when deciphering still follows (flags 3), otherwise
            // straight in plain (flags 2).
            std::uint8_t* into = flags_ & 1 ? cipher_.data() : plain_.data();
            uLongf length = static_cast<uLongf>(size_);
            // Any unpacked length other than the source size counts as a failure.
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
    // Only the copy is removed: the body stays and is replaced by the next call.
    void Clean() { (void)borvik::DeleteFileIfExists(copy_); }

private:
    // Copies in 1 MiB reads through a BareReplace, so a plain copy is flushed and renamed like any
    // other replacing write. Reading stops at end of file or at a read error.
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

    // The context is set up again on every call with padding off, so each call starts from the
    // same key and IV. Only whole 16-byte blocks pass: a size of 100 would give 96.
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

    // The deleter lets unique_ptr free the context with EVP_CIPHER_CTX_free.
    struct CtxFree {
        void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
    };

    std::string source_;
    std::string body_;
    std::string copy_;
    int flags_;
    // Measured once at construction; every call assumes the source still has this size.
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
    // Sets the global pass phrase and inserts document 1 in folder 1, its encrypted and compressed
    // columns taken from flag bits 0 and 1: flags 2 inserts 0 and 1.
    StoreSide(std::string source, int flags) : source_(std::move(source)), flags_(flags)
    {
        borvik::ENCRYPTION_KEY = "benchmark document pass phrase";
        cabinet_.Exec("insert into document (id, folder_id, name, type, encrypted, compressed) values (1, 1, 'Big', "
                      "'.bin', " +
                      std::to_string(flags & 1) + ", " + std::to_string((flags >> 1) & 1) + ")");
    }

    void Call()
    {
        // As in the program, where the pulses of the work let the windows live.
        const borvik::WorkPulseListener listening([] {}, std::chrono::milliseconds(100));
        // A non-empty answer is an error message and ends the process.
        const std::string error = borvik::CopyDocumentToFolder(1, 1, source_, flags_ & 1, flags_ & 2, false);
        if (!error.empty())
            Die("storing failed: " + error);
        // The working copy is the path GetTempFile(1, 0) answers, and Verify compares it with the
        // source.
        copy_ = borvik::GetTempFile(1, 0);
    }

    bool Verify() { return SameContent(source_, copy_); }
    // The cabinet's UI log is cleared as well, so its entries do not pile up over many calls.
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

// settled is read once, before any call. VmHWM in each answer is the peak since the process began,
// so the reader of the answers can subtract the baseline.
template <class Side>
int WorkerLoop(Side& side)
{
    const std::int64_t settled = StatusBytes("VmRSS");  // before the first call
    char command = 0;
    // End of input, a read error or any byte other than 'r' ends the loop with 0.
    while (::read(0, &command, 1) == 1 && command == 'r') {
        const double seconds = TimeOf([&] { side.Call(); });
        // Verify and Clean run outside the timed lambda, so neither the check nor the deletion
        // counts in seconds.
        const bool same = side.Verify();
        side.Clean();
        // An answer reads, for example, "0.412000 536870912 12582912\n": seconds with six
        // decimals, then peak and baseline in bytes.
        const std::string answer = same ? std::to_string(seconds) + " " + std::to_string(StatusBytes("VmHWM")) +
                                              " " + std::to_string(settled) + "\n"
                                        : std::string("error\n");
        // A failed or short write to standard output ends the loop with 1.
        if (::write(1, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size()))
            return 1;
    }
    return 0;
}

}  // namespace

// Any side name other than "store" runs the bare side, and only the bare side uses dir.
int RunWorker(const std::string& side, const std::string& source, const std::string& dir, int flags)
{
    if (side == "store") {
        StoreSide store(source, flags);
        return WorkerLoop(store);
    }
    BareSide bare(source, dir, flags);
    return WorkerLoop(bare);
}

}  // namespace borvik::bench
