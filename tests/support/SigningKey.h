#pragma once

#include <string>
#include <string_view>

// A fresh Ed25519 key pair for tests: signs texts and files the way the
// maker signs its installers, everything in Base64.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    std::string PublicKeyBase64() const;
    std::string Sign(std::string_view message) const;

private:
    struct evp_pkey_st* key_;
};

std::string ToBase64(std::string_view bytes);
