/*
 * Holds an Ed25519 key pair made by OpenSSL for the object's lifetime and gives out its public key
 * and its signatures as Base64 text. Both pass their raw bytes through ToBase64.
 */
#include "support/SigningKey.h"

#include <openssl/evp.h>

#include <stdexcept>
#include <vector>

SigningKey::SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))
{
    // When this throws the destructor does not run, but key_ is null then and there is nothing to
    // free.
    if (!key_)
        throw std::runtime_error("Ed25519 key generation failed");
}

SigningKey::~SigningKey()
{
    EVP_PKEY_free(key_);
}

std::string SigningKey::PublicKeyBase64() const
{
    unsigned char raw[32];
    // Holds the buffer's capacity going in and the number of bytes written coming out.
    std::size_t size = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key_, raw, &size) != 1)
        throw std::runtime_error("cannot read the public key");
    return ToBase64(std::string_view(reinterpret_cast<char*>(raw), size));
}

std::string SigningKey::Sign(std::string_view message) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char signature[64];
    std::size_t size = sizeof signature;
    // Ed25519 takes no separate digest, hence the null digest argument, and signs the whole
    // message in one call. The && chain stops at the first failure, a null ctx included.
    const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_) == 1 &&
                    EVP_DigestSign(ctx, signature, &size, reinterpret_cast<const unsigned char*>(message.data()),
                                   message.size()) == 1;
    // Freed before the check so that the throw does not leak it; a null ctx is accepted.
    EVP_MD_CTX_free(ctx);
    if (!ok)
        throw std::runtime_error("signing failed");
    return ToBase64(std::string_view(reinterpret_cast<char*>(signature), size));
}

std::string ToBase64(std::string_view bytes)
{
    // Four characters for every three bytes begun, plus the terminating NUL that EVP_EncodeBlock
    // writes: 32 bytes need 4 * 11 + 1 = 45, of which n counts 44.
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    return std::string(reinterpret_cast<char*>(out.data()), n);
}
