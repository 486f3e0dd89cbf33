#pragma once

// The two forms the cipher engine leaves at rest.
//
// Encrypted document file: AES-256 keyed with the SHA-256 digest of the pass
// phrase, CBC over the whole file from the initialisation vector E(0), the
// last L mod 16 bytes xored with the start of E(last chaining value). Same
// length as the plain file, nothing stored beside it.
//
// Enciphered configuration value: the same key derivation from the string
// pass phrase, 8-bit CFB from E(0), then Base64.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Stream.h"

namespace borvik {

// Keys every enciphered configuration value.
inline constexpr char STRING_ENCRYPTION_KEY[] = "borvik5826403195728";

// Encrypt (decrypt) Size bytes from In's position into Out's position, in
// chunks of 8192 bytes, with a fresh cipher keyed from PassPhrase; answer the
// bytes read. Sizes of 4 GiB and more run the same chain on, so no file is
// ever shortened. Errors of either stream and of the engine pass unchanged.
[[nodiscard]] std::uint64_t EncryptDocumentStream(const std::string& PassPhrase, Stream& In, Stream& Out,
                                                  std::uint64_t Size);
[[nodiscard]] std::uint64_t DecryptDocumentStream(const std::string& PassPhrase, Stream& In, Stream& Out,
                                                  std::uint64_t Size);

// Encrypts or decrypts, in the document form, what is written to it, in
// order, into another stream: the bytes EncryptDocumentStream
// (DecryptDocumentStream) gives for all of it together. It moves forward
// only. Finish after the last write; until then up to 15 bytes wait for the
// rest of their block. Errors of the other stream pass unchanged.
class DocumentCipherWriter : public Stream {
public:
    enum class Direction { Encrypt, Decrypt };

    DocumentCipherWriter(const std::string& PassPhrase, Direction direction, Stream& Out);
    ~DocumentCipherWriter() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::uint64_t Position() const override { return accepted_; }
    // Only the present end is a valid position and size.
    void Seek(std::uint64_t position) override;
    std::uint64_t Size() const override { return accepted_; }
    void SetSize(std::uint64_t size) override;
    std::size_t PreferredPiece() const override { return out_.PreferredPiece(); }

    // Transforms the bytes still waiting for their block (the short last block).
    void Finish();

    struct Cipher;

private:
    void Transform(const std::uint8_t* in, std::uint8_t* out, std::uint32_t count);

    std::unique_ptr<Cipher> cipher_;
    Direction direction_;
    Stream& out_;
    std::vector<std::uint8_t> buffer_;
    std::uint8_t waiting_[16] = {};
    std::size_t waitingCount_ = 0;
    std::uint64_t accepted_ = 0;
    bool finished_ = false;
};

// Encrypts or decrypts, in the document form, the rest of another stream as
// it is read: the bytes EncryptDocumentStream (DecryptDocumentStream) gives
// for it. Its size is what the other stream held past its position when the
// reader was made; it moves forward only (Seek to its present position
// alone). Errors of the other stream pass unchanged; a stream that ends
// sooner than its size said ends this one there too.
class DocumentCipherReader : public Stream {
public:
    DocumentCipherReader(const std::string& PassPhrase, DocumentCipherWriter::Direction direction, Stream& In);
    ~DocumentCipherReader() override;

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::uint64_t Position() const override { return delivered_; }
    void Seek(std::uint64_t position) override;
    std::uint64_t Size() const override { return size_; }
    void SetSize(std::uint64_t size) override;
    std::size_t PreferredPiece() const override { return in_.PreferredPiece(); }

private:
    void Transform(std::uint8_t* data, std::uint32_t count);

    std::unique_ptr<DocumentCipherWriter::Cipher> cipher_;
    DocumentCipherWriter::Direction direction_;
    Stream& in_;
    std::uint64_t size_;
    std::uint64_t taken_ = 0;      // bytes read from `in_` and transformed
    std::uint64_t delivered_ = 0;  // bytes handed out
    std::uint8_t block_[16] = {};  // a transformed block handed out in parts
    std::size_t blockLength_ = 0;
    std::size_t blockUsed_ = 0;
    bool ended_ = false;           // the short last block is done: nothing follows
};

// The same over bytes held in memory.
[[nodiscard]] std::vector<std::uint8_t> EncryptDocumentBytes(const std::string& PassPhrase,
                                                             const std::vector<std::uint8_t>& Plain);
[[nodiscard]] std::vector<std::uint8_t> DecryptDocumentBytes(const std::string& PassPhrase,
                                                             const std::vector<std::uint8_t>& Encrypted);

// A configuration value and its stored text, each with a fresh cipher so that
// every value starts from the initialisation vector.
[[nodiscard]] std::string EncipherConfigValue(const std::string& PassPhrase, const std::string& Value);
[[nodiscard]] std::string DecipherConfigValue(const std::string& PassPhrase, const std::string& Text);

}  // namespace borvik
