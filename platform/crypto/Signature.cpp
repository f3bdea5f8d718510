/*
 * Checks Ed25519 signatures with OpenSSL, over a message in memory or the whole content of an open
 * file. The file variant gathers the content into a string and hands it to the in-memory one, so
 * both decide alike. Undecodable Base64, a wrong length, a failed library call and a mismatch all
 * give the same false.
 */
#include "platform/crypto/Signature.h"

#include "platform/UniqueFd.h"

#include <openssl/evp.h>

#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kPublicKeySize = 32;
constexpr std::size_t kSignatureSize = 64;

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

} // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): key, signature, message as in the signing tools
bool VerifyEd25519(std::string_view publicKeyBase64, std::string_view signatureBase64, std::string_view message)
{
    std::string key;
    std::string signature;
    if (!Base64Decode(publicKeyBase64, key) || key.size() != kPublicKeySize)
        return false;
    if (!Base64Decode(signatureBase64, signature) || signature.size() != kSignatureSize)
        return false;

    std::unique_ptr<EVP_PKEY, PkeyFree> pkey(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()), key.size()));
    if (!pkey)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest stays null because Ed25519 does its own hashing and OpenSSL accepts no other
    // here.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Ed25519 is a one-shot scheme: the whole message goes in one call.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

bool VerifyEd25519File(std::string_view publicKeyBase64, std::string_view signatureBase64, int fd)
{
    std::string bytes;
    // Any descriptor may come here: a device such as /dev/zero never ends.
    struct stat st {};
    bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        // The size is only a hint for the allocation; the loop reads until the end of the file.
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[64 * 1024];
        for (;;) {
            // The bytes gathered so far are the next offset: after two full buffers it is 131072.
            const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // Zero is the end of the file, the one good way out; after a read error the
                // partial content must not be verified.
                ok = n == 0;
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return ok && VerifyEd25519(publicKeyBase64, signatureBase64, bytes);
}
