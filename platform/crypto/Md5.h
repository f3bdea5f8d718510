#pragma once

#include "platform/Exception.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct evp_md_ctx_st; // OpenSSL's EVP_MD_CTX

// A digest that cannot be taken: a file missing or unreadable, or the
// cryptographic library refusing the algorithm.
GD_DECLARE_EXCEPTION(EMd5Error, Exception)

// A digest taken piece by piece; Final once, after the last Update.
class Digest {
public:
    virtual ~Digest() = default;
    virtual void Update(const void* data, std::size_t size) = 0;
    // The digest of every byte given, as lower-case hexadecimal digits.
    virtual std::string Final() = 0;
};

// An MD5 digest taken piece by piece. Each step raises EMd5Error when the
// library fails it.
class Md5Context : public Digest {
public:
    Md5Context();
    ~Md5Context() override;
    Md5Context(const Md5Context&) = delete;
    Md5Context& operator=(const Md5Context&) = delete;

    void Update(const void* data, std::size_t size) override;
    // 32 lower-case hexadecimal digits.
    std::string Final() override;

private:
    evp_md_ctx_st* context_;
};

// Read size for hashing a file: a buffer that stays in the CPU cache beats a
// larger one (measured with bench/run).
constexpr std::size_t Md5FileBufferSize = std::size_t{64} * 1024;
// Longest time between two calls of an Md5File progress handler.
constexpr std::chrono::milliseconds Md5ProgressInterval{50};

// MD5 digest of the bytes, as 32 lower-case hexadecimal digits; raises
// EMd5Error when the library fails it.
std::string Md5String(std::string_view bytes);
// MD5 digest of a file's bytes, as 32 lower-case hexadecimal digits; raises
// EMd5Error when the file cannot be read or the library fails the digest.
std::string Md5File(const std::string& path);
// Called between reads of Md5File; gives whether the hashing goes on.
using Md5Progress = std::function<bool()>;
// The same, read in blocks of bufferSize, calling progress between two
// blocks whenever Md5ProgressInterval has passed since the start or the last
// call, so a window can process its events while a big file is hashed and
// stop the hashing: when progress gives false nothing more is read and the
// digest is empty. An exception from progress also stops the hashing and
// goes to the caller.
std::string Md5File(const std::string& path, const Md5Progress& progress, std::size_t bufferSize = Md5FileBufferSize);
