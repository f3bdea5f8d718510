/*
 * Computes MD5 digests with OpenSSL, of bytes in memory or of a file read in pieces. Both ways
 * feed a DigestContext and end in Finish, which closes the digest and passes it to Hex.
 */
#include "platform/Md5.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

struct DigestContext {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~DigestContext() { EVP_MD_CTX_free(context); }
};

std::string Hex(const unsigned char* digest, unsigned length)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        // High half first: the byte 0x3f gives "3" and then "f".
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string Finish(EVP_MD_CTX* context)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // Sets length to the digest's real size, 16 bytes for MD5, so Hex returns 32 digits.
    EVP_DigestFinal_ex(context, digest, &length);
    return Hex(digest, length);
}

} // namespace

std::string Md5String(std::string_view bytes)
{
    DigestContext digest;
    EVP_DigestInit_ex(digest.context, EVP_md5(), nullptr);
    EVP_DigestUpdate(digest.context, bytes.data(), bytes.size());
    return Finish(digest.context);
}

std::string Md5File(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EMd5Error("No se puede abrir el fichero " + path + ": " + std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Length 0 means up to the end of the file. This is only a hint for read-ahead, so its result
    // is ignored.
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    DigestContext digest;
    EVP_DigestInit_ex(digest.context, EVP_md5(), nullptr);
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0) {
            // A signal interrupted the read before any byte came; the same read is tried again.
            if (errno == EINTR)
                continue;
            throw EMd5Error("No se puede leer el fichero " + path + ": " + std::strerror(errno));
        }
        EVP_DigestUpdate(digest.context, buffer.data(), static_cast<std::size_t>(got));
    }
    return Finish(digest.context);
}
