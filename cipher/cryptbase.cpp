#include "cipher/cryptbase.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

#include "cipher/base64.h"

namespace borvik {

namespace {

constexpr std::uint32_t kStreamChunk = 8192;
constexpr std::size_t kMaxCall = std::numeric_limits<std::uint32_t>::max();

// Wipes a buffer when it goes out of scope, also on the way out of an error.
class WipeOnExit {
public:
    WipeOnExit(void* data, std::size_t size, std::uint8_t value) : data_(data), size_(size), value_(value) {}
    ~WipeOnExit() { SecureFill(data_, size_, value_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    void* data_;
    std::size_t size_;
    std::uint8_t value_;
};

}  // namespace

void XorBlock(void* InData1, const void* InData2, std::uint32_t Size) {
    auto* a = static_cast<std::uint8_t*>(InData1);
    const auto* b = static_cast<const std::uint8_t*>(InData2);
    for (std::uint32_t i = 0; i < Size; ++i) a[i] ^= b[i];
}

void SecureFill(void* X, std::size_t Count, std::uint8_t Value) {
    // Volatile stores: the compiler may not drop them as dead.
    volatile std::uint8_t* p = static_cast<volatile std::uint8_t*>(X);
    for (std::size_t i = 0; i < Count; ++i) p[i] = Value;
}

void cryptFillChar(void* X, std::int32_t Count, std::uint8_t Value) {
    if (Count > 0) SecureFill(X, static_cast<std::size_t>(Count), Value);
}

// --- hashes ---

void TCrypt_hash::Update(const void*, std::uint32_t) {}

void TCrypt_hash::Final(void*) {}

void TCrypt_hash::UpdateStream(Stream& stream, std::uint32_t Size) {
    std::uint8_t buffer[kStreamChunk] = {};
    WipeOnExit wipe(buffer, sizeof buffer, 0);
    for (std::uint32_t i = 0; i < Size / kStreamChunk; ++i) {
        const std::size_t n = stream.Read(buffer, kStreamChunk);
        Update(buffer, static_cast<std::uint32_t>(n));
    }
    if (Size % kStreamChunk != 0) {
        const std::size_t n = stream.Read(buffer, Size % kStreamChunk);
        Update(buffer, static_cast<std::uint32_t>(n));
    }
}

void TCrypt_hash::UpdateStr(const std::string& Str) {
    // One call for any text below 4 GiB; longer texts go in pieces with the same result.
    std::size_t done = 0;
    do {
        const std::size_t n = std::min(Str.size() - done, kMaxCall);
        Update(Str.data() + done, static_cast<std::uint32_t>(n));
        done += n;
    } while (done < Str.size());
}

// --- ciphers ---

void TCrypt_cipher::Init(const void*, std::uint32_t Size, const void*) {
    if (fInitialized) Burn();
    const auto maxKeySize = static_cast<std::uint32_t>(ClassType().MaxKeySize);
    if (Size == 0 || Size % 4 != 0 || Size > maxKeySize) throw ECrypt_cipher("Invalid key size");
    fInitialized = true;
}

void TCrypt_cipher::InitStr(const std::string& Key, const TCrypt_hashclass& HashType) {
    if (fInitialized) Burn();
    try {
        const std::int32_t hashBits = HashType.GetHashSize();
        std::vector<std::uint8_t> digest(hashBits > 0 ? static_cast<std::size_t>(hashBits / 8) : 0);
        WipeOnExit wipe(digest.data(), digest.size(), 0xFF);
        {
            std::unique_ptr<TCrypt_hash> hash = HashType.Create();
            hash->Init();
            hash->UpdateStr(Key);
            hash->Final(digest.data());
        }
        const std::int32_t maxKeySize = ClassType().MaxKeySize;
        const std::int32_t keyBits = maxKeySize < hashBits ? maxKeySize : hashBits;
        Init(digest.data(), static_cast<std::uint32_t>(keyBits), nullptr);
    } catch (...) {
        if (fInitialized) Burn();
        // One message for every failure of the key set-up; the cause stays attached.
        std::throw_with_nested(ECrypt_cipher("Unable to allocate sufficient memory for hash digest"));
    }
}

void TCrypt_cipher::Burn() { fInitialized = false; }

void TCrypt_cipher::Encrypt(const void*, void*, std::uint32_t) {}

void TCrypt_cipher::Decrypt(const void*, void*, std::uint32_t) {}

std::string TCrypt_cipher::EncryptString(const std::string& Str) {
    std::string result(Str.size(), '\0');
    std::size_t done = 0;
    do {
        const std::size_t n = std::min(Str.size() - done, kMaxCall);
        Encrypt(Str.data() + done, &result[0] + done, static_cast<std::uint32_t>(n));
        done += n;
    } while (done < Str.size());
    return Base64EncodeStr(result);
}

std::string TCrypt_cipher::DecryptString(const std::string& Str) {
    std::string result = Base64DecodeStr(Str);
    std::size_t done = 0;
    do {
        const std::size_t n = std::min(result.size() - done, kMaxCall);
        Decrypt(result.data() + done, &result[0] + done, static_cast<std::uint32_t>(n));
        done += n;
    } while (done < result.size());
    return result;
}

namespace {

// Reads, transforms and writes Size bytes; answers the bytes read. The work
// is cut into whole 8192-byte chunks and a last piece, and the chaining runs
// on from piece to piece, so the result is the same however large the pieces
// are. Where a stream keeps its bytes in memory they are transformed where
// they lie; files go in large pieces, other streams in 8192-byte chunks.
template <class Transform>
std::uint32_t TransformStream(Stream& InStream, Stream& OutStream, std::uint32_t Size, Transform transform) {
    if (Size == 0) return 0;
    const bool apart = &InStream != &OutStream;
    const std::size_t piece = std::max<std::size_t>({kStreamChunk, InStream.PreferredPiece(), OutStream.PreferredPiece()});
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t bufferSize = 0;
    auto Buffer = [&](std::size_t size) {
        if (!buffer) {
            buffer.reset(new std::uint8_t[size]);
            bufferSize = size;
        }
        return buffer.get();
    };
    struct Wipe {
        std::unique_ptr<std::uint8_t[]>& buffer;
        std::size_t& size;
        ~Wipe() {
            if (buffer) SecureFill(buffer.get(), size, 0);
        }
    } wipe{buffer, bufferSize};

    // Straight from the input's own memory: one piece, everything there is.
    std::size_t available = apart ? Size : 0;
    if (const std::uint8_t* in = apart ? InStream.ReadSpan(available) : nullptr) {
        const auto n = static_cast<std::uint32_t>(available);
        InStream.Seek(InStream.Position() + n);
        if (std::uint8_t* out = OutStream.WriteSpan(n)) {
            transform(in, out, n);
            OutStream.CommitWrite(n);
            return n;
        }
        std::uint8_t* through = Buffer(piece);
        for (std::uint32_t done = 0; done < n;) {
            const auto step = static_cast<std::uint32_t>(std::min<std::size_t>(n - done, piece));
            transform(in + done, through, step);
            OutStream.WriteBuffer(through, step);
            done += step;
        }
        return n;
    }

    std::uint32_t total = 0;
    for (std::uint32_t left = Size; left > 0;) {
        const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(left, piece));
        left -= want;
        // A stream may answer less than asked before its end (pipes, network file
        // systems); fill the piece so that no partial block lands mid-stream.
        if (std::uint8_t* out = apart ? OutStream.WriteSpan(want) : nullptr) {
            const auto n = static_cast<std::uint32_t>(InStream.ReadUpTo(out, want));
            total += n;
            transform(out, out, n);
            OutStream.CommitWrite(n);
            continue;
        }
        std::uint8_t* through = Buffer(piece);
        const auto n = static_cast<std::uint32_t>(InStream.ReadUpTo(through, want));
        total += n;
        transform(through, through, n);
        // A short write would silently shorten the result: raise instead.
        OutStream.WriteBuffer(through, n);
    }
    return total;
}

}  // namespace

std::uint32_t TCrypt_cipher::EncryptStream(Stream& InStream, Stream& OutStream, std::uint32_t Size) {
    return TransformStream(InStream, OutStream, Size,
                           [this](const std::uint8_t* in, std::uint8_t* out, std::uint32_t n) { Encrypt(in, out, n); });
}

std::uint32_t TCrypt_cipher::DecryptStream(Stream& InStream, Stream& OutStream, std::uint32_t Size) {
    return TransformStream(InStream, OutStream, Size,
                           [this](const std::uint8_t* in, std::uint8_t* out, std::uint32_t n) { Decrypt(in, out, n); });
}

}  // namespace borvik
