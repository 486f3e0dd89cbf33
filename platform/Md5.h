/*
 * Declares the digest type and Md5, whose OpenSSL state sits behind an incomplete Context, so this
 * header includes no OpenSSL header.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace borvik {

using Md5Digest = std::array<std::uint8_t, 16>;

// MD5 (RFC 1321), fed in pieces.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void Update(const void* data, std::size_t count);
    Md5Digest Final();

    static Md5Digest Of(const void* data, std::size_t count);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace borvik
