#pragma once

// The common frame of the cipher engine: hashes, ciphers, their class
// references and the errors they raise.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/Stream.h"

namespace borvik {

class ECrypt_hash : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ECrypt_cipher : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ECrypt_blockcipher : public ECrypt_cipher {
public:
    using ECrypt_cipher::ECrypt_cipher;
};

// InData1[i] ^= InData2[i] for Size bytes.
void XorBlock(void* InData1, const void* InData2, std::uint32_t Size);
// Sets Count bytes of X to Value. Used for wiping key material, so the
// stores are never optimised away. A Count below 1 does nothing.
void cryptFillChar(void* X, std::int32_t Count, std::uint8_t Value);
// The same for a size_t count.
void SecureFill(void* X, std::size_t Count, std::uint8_t Value);

class TCrypt_hash;

// A reference to a hash algorithm (the class, not an object): answers the
// class-level queries and makes instances. Obtain one with
// TCrypt_hashclass::Of<TCrypt_sha256>() or TCrypt_sha256::Class().
class TCrypt_hashclass {
public:
    template <class HashClass>
    static TCrypt_hashclass Of() {
        return TCrypt_hashclass(&HashClass::GetId, &HashClass::GetAlgorithm, &HashClass::GetHashSize,
                                &HashClass::SelfTest, &MakeInstance<HashClass>);
    }

    std::int32_t GetId() const { return getId_(); }
    std::string GetAlgorithm() const { return getAlgorithm_(); }
    // Digest size in bits.
    std::int32_t GetHashSize() const { return getHashSize_(); }
    bool SelfTest() const { return selfTest_(); }
    // A new, not yet initialised instance of the named algorithm.
    std::unique_ptr<TCrypt_hash> Create() const { return create_(); }

    bool operator==(const TCrypt_hashclass& other) const { return create_ == other.create_; }
    bool operator!=(const TCrypt_hashclass& other) const { return !(*this == other); }

private:
    using IntQuery = std::int32_t (*)();
    using TextQuery = std::string (*)();
    using BoolQuery = bool (*)();
    using Factory = std::unique_ptr<TCrypt_hash> (*)();

    TCrypt_hashclass(IntQuery getId, TextQuery getAlgorithm, IntQuery getHashSize, BoolQuery selfTest,
                     Factory create)
        : getId_(getId), getAlgorithm_(getAlgorithm), getHashSize_(getHashSize), selfTest_(selfTest),
          create_(create) {}

    template <class HashClass>
    static std::unique_ptr<TCrypt_hash> MakeInstance() {
        return std::make_unique<HashClass>();
    }

    IntQuery getId_;
    TextQuery getAlgorithm_;
    IntQuery getHashSize_;
    BoolQuery selfTest_;
    Factory create_;
};

// Base of every hash algorithm: Init, any number of Update calls, Final.
// Class-level queries are static members that each algorithm hides with its
// own; ClassType() reaches them from an object.
class TCrypt_hash {
public:
    TCrypt_hash() = default;
    virtual ~TCrypt_hash() = default;
    TCrypt_hash(const TCrypt_hash&) = delete;
    TCrypt_hash& operator=(const TCrypt_hash&) = delete;

    static std::int32_t GetId() { return -1; }
    static std::string GetAlgorithm() { return std::string(); }
    static std::int32_t GetHashSize() { return -1; }
    static bool SelfTest() { return false; }

    virtual TCrypt_hashclass ClassType() const = 0;

    // Starts a new digest, discarding any state.
    virtual void Init() {}
    // Adds Size bytes.
    virtual void Update(const void* Buffer, std::uint32_t Size);
    // Writes GetHashSize() div 8 bytes of digest to Digest, then wipes the state.
    virtual void Final(void* Digest);
    // Wipes all state; the object is no longer initialised.
    virtual void Burn() {}

    // Reads Size bytes from the stream's position in chunks of 8192 and adds
    // exactly the bytes the stream returned.
    void UpdateStream(Stream& stream, std::uint32_t Size);
    // Adds the text's bytes as they are.
    void UpdateStr(const std::string& Str);

    bool Initialized() const { return fInitialized; }

protected:
    bool fInitialized = false;
};

// What a cipher class says about itself; reached from an object by ClassType().
struct TCrypt_cipherinfo {
    std::int32_t Id = -1;
    std::string Algorithm;
    std::int32_t MaxKeySize = -1;  // bits
    std::int32_t BlockSize = -1;   // bits; -1 for a cipher that is not a block cipher
};

// Base of every cipher: create, key (Init or InitStr), transform, burn.
class TCrypt_cipher {
public:
    TCrypt_cipher() = default;
    virtual ~TCrypt_cipher() = default;
    TCrypt_cipher(const TCrypt_cipher&) = delete;
    TCrypt_cipher& operator=(const TCrypt_cipher&) = delete;

    static std::int32_t GetId() { return -1; }
    static std::string GetAlgorithm() { return std::string(); }
    static std::int32_t GetMaxKeySize() { return -1; }
    static bool SelfTest() { return false; }

    virtual TCrypt_cipherinfo ClassType() const = 0;

    // Keys the cipher with Size bits of Key; InitVector is 16 bytes or null.
    // Raises ECrypt_cipher "Invalid key size"; a keyed object is burned first.
    virtual void Init(const void* Key, std::uint32_t Size, const void* InitVector);
    // Keys the cipher with the digest of the pass phrase's bytes under HashType.
    // Every failure raises ECrypt_cipher "Unable to allocate sufficient memory
    // for hash digest" (the cause is kept as its nested exception).
    void InitStr(const std::string& Key, const TCrypt_hashclass& HashType);
    // Wipes the key material; the object is no longer initialised.
    virtual void Burn();
    // Returns the chaining state to its start.
    virtual void Reset() {}
    // Transform Size bytes; InData and OutData may be the same buffer.
    virtual void Encrypt(const void* InData, void* OutData, std::uint32_t Size);
    virtual void Decrypt(const void* InData, void* OutData, std::uint32_t Size);
    // Cipher then Base64, and back.
    virtual std::string EncryptString(const std::string& Str);
    virtual std::string DecryptString(const std::string& Str);

    // Transform Size bytes from InStream's position into OutStream's position;
    // answer the bytes read. The bytes are those of 8192-byte chunks with the
    // chaining running on from chunk to chunk; a read that answers short is
    // followed by another until the chunk is full or the stream ends. Streams
    // that keep their bytes in memory are transformed where they lie, files
    // in pieces of many chunks (see Stream::ReadSpan and PreferredPiece).
    std::uint32_t EncryptStream(Stream& InStream, Stream& OutStream, std::uint32_t Size);
    std::uint32_t DecryptStream(Stream& InStream, Stream& OutStream, std::uint32_t Size);

    bool Initialized() const { return fInitialized; }

protected:
    bool fInitialized = false;
};

}  // namespace borvik
