#include "platform/crypto/Md5.h"

#include "platform/SysUtils.h"
#include "platform/UniqueFd.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

Md5Context::Md5Context() : context_(EVP_MD_CTX_new())
{
    if (!context_ || EVP_DigestInit_ex(context_, EVP_md5(), nullptr) != 1) {
        EVP_MD_CTX_free(context_);
        throw std::bad_alloc();
    }
}

Md5Context::~Md5Context()
{
    EVP_MD_CTX_free(context_);
}

void Md5Context::Update(const void* data, std::size_t size)
{
    EVP_DigestUpdate(context_, data, size);
}

std::string Md5Context::Final()
{
    static const char hex[] = "0123456789abcdef";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context_, digest, &length);
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string Md5String(std::string_view bytes)
{
    Md5Context digest;
    digest.Update(bytes.data(), bytes.size());
    return digest.Final();
}

std::string Md5File(const std::string& path)
{
    return Md5File(path, {});
}

std::string Md5File(const std::string& path, const std::function<void()>& progress, std::size_t bufferSize)
{
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid())
        throw EMd5Error("No se puede abrir el fichero " + path + ": " + ErrorText(errno));
    const int fd = file.Get();
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    Md5Context digest;
    const auto buffer = std::make_unique<char[]>(bufferSize);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), bufferSize);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EMd5Error("No se puede leer el fichero " + path + ": " + ErrorText(errno));
        }
        digest.Update(buffer.get(), static_cast<std::size_t>(got));
        if (progress && Clock::now() - last >= Md5ProgressInterval) {
            progress();
            last = Clock::now();
        }
    }
    return digest.Final();
}
