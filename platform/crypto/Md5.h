#pragma once

#include "platform/Exception.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct evp_md_ctx_st; // OpenSSL's EVP_MD_CTX

// A file whose digest cannot be taken (missing, unreadable).
GD_DECLARE_EXCEPTION(EMd5Error, Exception)

// An MD5 digest taken piece by piece.
class Md5Context {
public:
    Md5Context();
    ~Md5Context();
    Md5Context(const Md5Context&) = delete;
    Md5Context& operator=(const Md5Context&) = delete;

    void Update(const void* data, std::size_t size);
    // The digest of every byte given, as 32 lower-case hexadecimal digits.
    std::string Final();

private:
    evp_md_ctx_st* context_;
};

// Read size for hashing a file: a buffer that stays in the CPU cache beats a
// larger one (measured with bench/run).
constexpr std::size_t Md5FileBufferSize = std::size_t{64} * 1024;
// Longest time between two calls of an Md5File progress handler.
constexpr std::chrono::milliseconds Md5ProgressInterval{50};

// MD5 digest of the bytes, as 32 lower-case hexadecimal digits.
std::string Md5String(std::string_view bytes);
// MD5 digest of a file's bytes, as 32 lower-case hexadecimal digits; raises
// EMd5Error when the file cannot be read.
std::string Md5File(const std::string& path);
// The same, calling progress between reads whenever Md5ProgressInterval has
// passed since the start or the last call, so a window can process its
// events while a big file is hashed; an exception from progress stops the
// hashing and goes to the caller.
std::string Md5File(const std::string& path, const std::function<void()>& progress,
                    std::size_t bufferSize = Md5FileBufferSize);
