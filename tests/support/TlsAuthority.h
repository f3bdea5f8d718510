#pragma once

#include <string>
#include <vector>

// A certificate and its key, PEM files, for a TLS sample server.
struct ServerCertificate {
    std::string CertFile;
    std::string KeyFile;
};

// A certificate authority made at test time (openssl) in a temporary folder
// of its own, removed on destruction. It is trusted by nothing until a test
// says so with TrustedAuthority.
class TlsAuthority {
public:
    TlsAuthority();
    ~TlsAuthority();
    TlsAuthority(const TlsAuthority&) = delete;
    TlsAuthority& operator=(const TlsAuthority&) = delete;

    const std::string& CaFile() const { return caFile_; }
    // A server certificate signed by this authority for the given names:
    // "IP:127.0.0.1", "DNS:localhost", ...
    ServerCertificate Issue(const std::vector<std::string>& names);

private:
    std::string folder_;
    std::string caFile_;
    std::string caKey_;
    int issued_ = 0;
};

// While it lives, the network clients made after it trust the authority of
// caFile besides nobody else; certificates are verified all the same.
class TrustedAuthority {
public:
    explicit TrustedAuthority(const std::string& caFile);
    ~TrustedAuthority();
    TrustedAuthority(const TrustedAuthority&) = delete;
    TrustedAuthority& operator=(const TrustedAuthority&) = delete;
};
