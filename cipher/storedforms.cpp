/*
 * Implements the stored document form and the enciphered configuration values on a Rijndael engine
 * keyed through `InitStr` with the SHA-256 class. The stream and in-memory functions split their
 * work into portions of at most 2 GiB, so every engine call takes a 32-bit count, while one cipher
 * object carries the chain across the portions. The writer holds back up to 15 bytes between
 * writes, so the engine sees whole blocks until `Finish` passes the short tail. The reader
 * transforms whole blocks in the caller's buffer, or one block aside when fewer than 16 bytes are
 * asked for. Each function and each object keys its own cipher.
 */
#include "cipher/storedforms.h"

#include <algorithm>

#include "cipher/Ciphers/rijndael.h"
#include "cipher/Hashes/sha256.h"

namespace borvik {

namespace {

// The largest count handed to one stream call: below 4 GiB and a whole number
// of 8192-byte chunks, so consecutive calls continue one CBC chain exactly.
constexpr std::uint64_t kPortion = std::uint64_t{1} << 31;

// Calls `call` with counts of at most `kPortion` until `size` is covered and sums what it answers:
// 5 GiB gives calls of 2, 2 and 1 GiB. A size of 0 makes no call and answers 0. `done` advances by
// the count asked, not by what `call` answered.
template <class Call>
std::uint64_t InPortions(std::uint64_t size, Call call) {
    std::uint64_t total = 0;
    for (std::uint64_t done = 0; done < size;) {
        const std::uint64_t n = std::min(size - done, kPortion);
        // `n` is never above 2^31, so it fits the 32-bit count.
        total += call(static_cast<std::uint32_t>(n));
        done += n;
    }
    return total;
}

// The same split over a buffer held in memory, handing each portion's start and length; an empty
// vector gets no call.
template <class Call>
void OverBuffer(std::vector<std::uint8_t>& bytes, Call call) {
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() - done, kPortion));
        call(bytes.data() + done, static_cast<std::uint32_t>(n));
        done += n;
    }
}

// Both forms and both directions derive the key this one way, so the two sides of every pair
// match.
void KeyFor(TCrypt_rijndael& cipher, const std::string& passPhrase) {
    cipher.InitStr(passPhrase, TCrypt_sha256::Class());
}

}  // namespace

// A fresh cipher per call starts the chain from the initialisation vector; the answer is the sum
// of the engine's counts.
std::uint64_t EncryptDocumentStream(const std::string& PassPhrase, Stream& In, Stream& Out, std::uint64_t Size) {
    TCrypt_rijndael cipher;
    KeyFor(cipher, PassPhrase);
    return InPortions(Size, [&](std::uint32_t n) { return cipher.EncryptStream(In, Out, n); });
}

std::uint64_t DecryptDocumentStream(const std::string& PassPhrase, Stream& In, Stream& Out, std::uint64_t Size) {
    TCrypt_rijndael cipher;
    KeyFor(cipher, PassPhrase);
    return InPortions(Size, [&](std::uint32_t n) { return cipher.DecryptStream(In, Out, n); });
}

struct DocumentCipherWriter::Cipher {
    TCrypt_rijndael rijndael;
};

// The scratch buffer holds at least 64 KiB, or the output's preferred piece if that is larger; one
// step of `Write` transforms at most this much.
DocumentCipherWriter::DocumentCipherWriter(const std::string& PassPhrase, Direction direction, Stream& Out)
    : cipher_(std::make_unique<Cipher>()), direction_(direction), out_(Out),
      buffer_(std::max<std::size_t>(Out.PreferredPiece(), 64 * 1024)) {
    KeyFor(cipher_->rijndael, PassPhrase);
}

// `Finish` is not called here: bytes still waiting are wiped without being written.
DocumentCipherWriter::~DocumentCipherWriter() {
    SecureFill(buffer_.data(), buffer_.size(), 0);
    SecureFill(waiting_, sizeof waiting_, 0);
}

void DocumentCipherWriter::Transform(const std::uint8_t* in, std::uint8_t* out, std::uint32_t count) {
    if (direction_ == Direction::Encrypt)
        cipher_->rijndael.EncryptCBC(in, out, count);
    else
        cipher_->rijndael.DecryptCBC(in, out, count);
}

std::size_t DocumentCipherWriter::Read(void*, std::size_t) { throw StreamError("Stream read error"); }

// Example: with 10 bytes waiting, a write of 40 takes 6 to complete the block and writes 16, then
// writes 32 in one step and keeps the last 2 waiting. It always answers `count`, and `accepted_`
// counts the waiting bytes too.
std::size_t DocumentCipherWriter::Write(const void* buffer, std::size_t count) {
    if (finished_) throw StreamError("Stream write error");
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::size_t left = count;
    constexpr std::size_t kBlock = 16;
    // Whole blocks only, until Finish: the chaining runs on from write to write.
    if (waitingCount_ > 0) {
        const std::size_t take = std::min(left, kBlock - waitingCount_);
        std::copy_n(in, take, waiting_ + waitingCount_);
        waitingCount_ += take;
        in += take;
        left -= take;
        // The block is still short: everything went into `waiting_` and nothing reaches the output
        // yet.
        if (waitingCount_ < kBlock) {
            accepted_ += count;
            return count;
        }
        Transform(waiting_, buffer_.data(), kBlock);
        out_.WriteBuffer(buffer_.data(), kBlock);
        waitingCount_ = 0;
    }
    while (left >= kBlock) {
        // The step is whole blocks, capped at the scratch buffer's size.
        const std::size_t step = std::min(left / kBlock * kBlock, buffer_.size());
        Transform(in, buffer_.data(), static_cast<std::uint32_t>(step));
        out_.WriteBuffer(buffer_.data(), step);
        in += step;
        left -= step;
    }
    std::copy_n(in, left, waiting_);
    waitingCount_ = left;
    accepted_ += count;
    return count;
}

// A second call does nothing; after the first, `Write` throws. The tail, under 16 bytes, goes to
// the engine with its own count.
void DocumentCipherWriter::Finish() {
    if (finished_) return;
    finished_ = true;
    if (waitingCount_ == 0) return;
    Transform(waiting_, buffer_.data(), static_cast<std::uint32_t>(waitingCount_));
    out_.WriteBuffer(buffer_.data(), waitingCount_);
    waitingCount_ = 0;
}

void DocumentCipherWriter::Seek(std::uint64_t position) {
    if (position != accepted_) throw StreamError("Stream write error");
}

void DocumentCipherWriter::SetSize(std::uint64_t size) {
    if (size != accepted_) throw StreamError("Stream write error");
}

// The size is what lay past `In`'s position at construction; a position at or past the end gives
// 0.
DocumentCipherReader::DocumentCipherReader(const std::string& PassPhrase, DocumentCipherWriter::Direction direction,
                                           Stream& In)
    : cipher_(std::make_unique<DocumentCipherWriter::Cipher>()), direction_(direction), in_(In) {
    const std::uint64_t total = In.Size();
    const std::uint64_t at = In.Position();
    size_ = at < total ? total - at : 0;
    KeyFor(cipher_->rijndael, PassPhrase);
}

DocumentCipherReader::~DocumentCipherReader() { SecureFill(block_, sizeof block_, 0); }

void DocumentCipherReader::Transform(std::uint8_t* data, std::uint32_t count) {
    if (direction_ == DocumentCipherWriter::Direction::Encrypt)
        cipher_->rijndael.EncryptCBC(data, data, count);
    else
        cipher_->rijndael.DecryptCBC(data, data, count);
}

// Example with 100 bytes left: asking for 40 reads and transforms 32; asking for 200 takes all
// 100, short tail included; asking for 5 transforms one block aside and hands out 5 of it.
std::size_t DocumentCipherReader::Read(void* buffer, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    constexpr std::size_t kBlock = 16;
    std::size_t done = 0;
    // First what is left of a block handed out in parts.
    if (blockUsed_ < blockLength_) {
        const std::size_t step = std::min(count, blockLength_ - blockUsed_);
        std::copy_n(block_ + blockUsed_, step, out);
        blockUsed_ += step;
        done += step;
    }
    // Stops once the request is met, the tail has been done, or the whole size has been read.
    if (done == count || ended_ || taken_ >= size_) {
        delivered_ += done;
        return done;
    }
    // Whole blocks straight into the caller's buffer, transformed there; the
    // short last block only once nothing follows it.
    const std::uint64_t left = size_ - taken_;
    std::size_t want = count - done;
    // Only a request that reaches the end may take a length that is not whole blocks.
    if (want >= left)
        want = static_cast<std::size_t>(left);
    else
        want = want / kBlock * kBlock;
    if (want > 0) {
        const std::size_t got = in_.ReadUpTo(out + done, want);
        taken_ += got;
        // A short read, or a count that is not whole blocks, means the last block is done, so
        // later reads give only what is left in `block_`.
        if (got < want || got % kBlock != 0)
            ended_ = true;
        Transform(out + done, static_cast<std::uint32_t>(got));
        done += got;
    } else {
        // Less than a block asked for: one block transformed aside, handed out in parts.
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, left));
        blockLength_ = in_.ReadUpTo(block_, take);
        taken_ += blockLength_;
        if (blockLength_ < kBlock)
            ended_ = true;
        Transform(block_, static_cast<std::uint32_t>(blockLength_));
        // What is not handed out now stays in `block_` for the next `Read`.
        blockUsed_ = std::min(count - done, blockLength_);
        std::copy_n(block_, blockUsed_, out + done);
        done += blockUsed_;
    }
    delivered_ += done;
    return done;
}

std::size_t DocumentCipherReader::Write(const void*, std::size_t) { throw StreamError("Stream write error"); }

void DocumentCipherReader::Seek(std::uint64_t position) {
    if (position != delivered_) throw StreamError("Stream read error");
}

void DocumentCipherReader::SetSize(std::uint64_t) { throw StreamError("Stream write error"); }

// The copy is transformed in place, so the result always has the input's length.
std::vector<std::uint8_t> EncryptDocumentBytes(const std::string& PassPhrase, const std::vector<std::uint8_t>& Plain) {
    TCrypt_rijndael cipher;
    KeyFor(cipher, PassPhrase);
    std::vector<std::uint8_t> result = Plain;
    OverBuffer(result, [&](std::uint8_t* data, std::uint32_t n) { cipher.EncryptCBC(data, data, n); });
    return result;
}

std::vector<std::uint8_t> DecryptDocumentBytes(const std::string& PassPhrase,
                                               const std::vector<std::uint8_t>& Encrypted) {
    TCrypt_rijndael cipher;
    KeyFor(cipher, PassPhrase);
    std::vector<std::uint8_t> result = Encrypted;
    OverBuffer(result, [&](std::uint8_t* data, std::uint32_t n) { cipher.DecryptCBC(data, data, n); });
    return result;
}

// Each value gets a fresh cipher, so no value depends on another.
std::string EncipherConfigValue(const std::string& PassPhrase, const std::string& Value) {
    TCrypt_rijndael cipher;
    KeyFor(cipher, PassPhrase);
    return cipher.EncryptString(Value);
}

std::string DecipherConfigValue(const std::string& PassPhrase, const std::string& Text) {
    TCrypt_rijndael cipher;
    KeyFor(cipher, PassPhrase);
    return cipher.DecryptString(Text);
}

}  // namespace borvik
