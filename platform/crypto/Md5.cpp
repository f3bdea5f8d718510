#include "platform/crypto/Md5.h"

#include "platform/SysUtils.h"
#include "platform/UniqueFd.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// MD5 serves here as a checksum and a request signature, never for secrecy,
// so it is fetched with "-fips": that drops a default "fips=yes" property,
// and a system in FIPS mode still hands out an implementation. Fetched once
// (a thread-safe static) and freed at exit, before the library's own
// clean-up, which was registered earlier.
const EVP_MD* Md5Method()
{
    static const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> method(EVP_MD_fetch(nullptr, "MD5", "-fips"),
                                                                        &EVP_MD_free);
    return method.get();
}

[[noreturn]] void DigestFailed(const char* reason)
{
    ERR_clear_error(); // the thread's error queue would outlive the failure
    throw EMd5Error(std::string("No se puede calcular la firma MD5: ") + reason);
}

constexpr const char* Refused = "la biblioteca de cifrado lo ha rechazado";

} // namespace

Md5Context::Md5Context() : context_(EVP_MD_CTX_new())
{
    if (!context_)
        DigestFailed(Refused);
    const EVP_MD* method = Md5Method();
    if (!method || EVP_DigestInit_ex(context_, method, nullptr) != 1) {
        EVP_MD_CTX_free(context_);
        DigestFailed(method ? Refused : "la biblioteca de cifrado no ofrece el algoritmo");
    }
}

Md5Context::~Md5Context()
{
    EVP_MD_CTX_free(context_);
}

void Md5Context::Update(const void* data, std::size_t size)
{
    if (EVP_DigestUpdate(context_, data, size) != 1)
        DigestFailed(Refused);
}

std::string Md5Context::Final()
{
    static const char hex[] = "0123456789abcdef";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_DigestFinal_ex(context_, digest, &length) != 1)
        DigestFailed(Refused);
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

std::string Md5File(const std::string& path, const Md5Progress& progress, std::size_t bufferSize)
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
            if (!progress())
                return {};
            last = Clock::now();
        }
    }
    return digest.Final();
}
