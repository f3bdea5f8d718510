#pragma once

#include <cstdlib>
#include <string>

// The OpenSSL set-up CTest runs a suite's cases under a second time, if any
// (GD_OPENSSL_SETUP beside OPENSSL_CONF): the cases that mean something only
// under it skip otherwise.
inline bool UnderOpenSsl(const std::string& setup)
{
    const char* given = std::getenv("GD_OPENSSL_SETUP");
    return given && setup == given;
}
