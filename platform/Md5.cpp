/*
 * Wraps an OpenSSL EVP digest context behind Md5's private Context. The constructor starts an MD5
 * digest, Update feeds bytes, and Final ends the digest and restarts the context, so the object
 * can hash again.
 */
#include "Md5.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace borvik {

struct Md5::Context {
    EVP_MD_CTX* md = nullptr;
    ~Context() { EVP_MD_CTX_free(md); }
};

Md5::Md5() : context_(std::make_unique<Context>())
{
    context_->md = EVP_MD_CTX_new();
    if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
}

Md5::~Md5() = default;

void Md5::Update(const void* data, std::size_t count)
{
    // Pieces of zero bytes skip the call.
    if (count > 0)
        EVP_DigestUpdate(context_->md, data, count);
}

Md5Digest Md5::Final()
{
    Md5Digest digest {};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->md, digest.data(), &length);
    EVP_DigestInit_ex(context_->md, EVP_md5(), nullptr);
    return digest;
}

Md5Digest Md5::Of(const void* data, std::size_t count)
{
    Md5 md5;
    md5.Update(data, count);
    return md5.Final();
}

}  // namespace borvik
