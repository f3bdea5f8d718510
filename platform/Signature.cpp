/*
 * Checks Ed25519 signatures over a message in memory or over a file's bytes. Key and signature
 * arrive as Base64 and pass through a strict decoder, then a length check, before OpenSSL sees
 * them. The file variant reads the whole file into memory and hands it to the in-memory variant,
 * so both share one path to the verdict. Bad text, a wrong length, an unreadable file and a
 * mismatch all give the same plain false.
 */
#include "platform/Signature.h"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Raw sizes in bytes: 32 take 44 Base64 characters with one "=", 64 take 88 with two.
constexpr std::size_t kPublicKeySize = 32;
constexpr std::size_t kSignatureSize = 64;

int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

} // namespace

bool Base64Decode(std::string_view text, std::string& bytes)
{
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        std::array<int, 4> v{};
        int padding = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[at + i]);
            // Padding counts only in the last two places of the last group; an "=" in an earlier
            // place reaches base64Value and is refused as -1.
            if (c == '=' && last && i >= 2) {
                v[i] = 0;
                ++padding;
                continue;
            }
            // A data character after a padding sign is malformed.
            if (padding > 0)
                return false;
            v[i] = base64Value(c);
            if (v[i] < 0)
                return false;
        }
        // Four 6-bit values make 24 bits: "TQ==" gives 19 and 16, so group is 0x4D0000 and only
        // the byte "M" comes out. "TR==" gives 0x4D1000 and fails the check below.
        const unsigned group = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        // Bits that the padding drops must be zero, so every byte text has
        // exactly one encoding.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0))
            return false;
        bytes.push_back(static_cast<char>(group >> 16));
        if (padding < 2)
            bytes.push_back(static_cast<char>((group >> 8) & 0xFF));
        if (padding < 1)
            bytes.push_back(static_cast<char>(group & 0xFF));
    }
    return true;
}

bool VerifyEd25519(std::string_view publicKeyBase64, std::string_view signatureBase64,
                   std::string_view message)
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
    // Ed25519 does its own hashing, so the digest argument must be null.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Ed25519 is a one-shot scheme: the whole message goes in one call.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

bool VerifyEd25519File(std::string_view publicKeyBase64, std::string_view signatureBase64,
                       const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string bytes;
    struct stat st {};
    // Asked of the open descriptor, so the type checked belongs to the very file that is read.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        // Only a hint: the loop reads to the end of file, even when the size has changed since.
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return ok && VerifyEd25519(publicKeyBase64, signatureBase64, bytes);
}
