/*
 * Builds a small certificate chain by running the openssl program. The TlsAuthority constructor
 * makes a self-signed authority in a temporary folder, and Issue adds a key, a request and a
 * certificate signed by that authority. Separately, TrustedAuthority hands an authority's file to
 * the network layer and withdraws it on destruction.
 */
#include "support/TlsAuthority.h"

#include "support/TiedChild.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// The network layer's test-only trust (platform/net/NetTransfer.cpp); no header
// of the program declares it.
void SetTestCertificateAuthority(const std::string& caFile);

namespace {

void RunOpenssl(std::vector<std::string> args)
{
    // Puts the program's name first, which leaves the subcommand at args[1] for the failure
    // message below.
    args.insert(args.begin(), "openssl");
    // If this fails, quiet is -1, which ChildOutput takes as keeping the test's own error output.
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = StartTiedChild(args, nullptr, {.Stderr = quiet});
    if (quiet >= 0)
        close(quiet);
    if (pid < 0)
        throw std::runtime_error("cannot run openssl");
    int status = 0;
    // A signal can interrupt the wait before the child ends; only then is it repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An openssl that could not be started ends here too, as the child then exits with 127.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("openssl " + args[1] + " failed");
}

// The key options shared by the authority and the server requests. With -nodes the key is written
// unencrypted, so openssl asks for no passphrase.
const std::vector<std::string> kKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

} // namespace

TlsAuthority::TlsAuthority()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "gdtls-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a certificate folder");
    folder_ = pattern;
    caFile_ = folder_ + "/ca.pem";
    caKey_ = folder_ + "/ca.key";
    std::vector<std::string> args = {"req", "-x509"};
    args.insert(args.end(), kKey.begin(), kKey.end());
    args.insert(args.end(),
                {"-keyout", caKey_, "-out", caFile_, "-days", "2", "-subj", "/CN=Autoridad de pruebas", "-addext",
                 "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    RunOpenssl(args);
}

TlsAuthority::~TlsAuthority()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

ServerCertificate TlsAuthority::Issue(const std::vector<std::string>& names)
{
    // The counter gives each certificate its own files (server1, server2, ...), so issuing another
    // leaves the earlier ones intact.
    const std::string base = folder_ + "/server" + std::to_string(++issued_);
    std::string alternative = "subjectAltName=";
    for (const std::string& name : names)
        alternative += (&name == &names.front() ? "" : ",") + name;
    std::vector<std::string> request = {"req"};
    request.insert(request.end(), kKey.begin(), kKey.end());
    request.insert(request.end(), {"-keyout", base + ".key", "-out", base + ".csr", "-subj", "/CN=servidor de pruebas",
                                   "-addext", alternative});
    RunOpenssl(request);
    // Signing a request drops its extensions by default; copyall carries the alternative names
    // over, without which clients could not match the host.
    RunOpenssl({"x509", "-req", "-in", base + ".csr", "-CA", caFile_, "-CAkey", caKey_, "-CAcreateserial", "-out",
                base + ".pem", "-days", "2", "-copy_extensions", "copyall"});
    // Both files lie in the authority's folder, so they last only as long as this object.
    return {base + ".pem", base + ".key"};
}

TrustedAuthority::TrustedAuthority(const std::string& caFile)
{
    SetTestCertificateAuthority(caFile);
}

TrustedAuthority::~TrustedAuthority()
{
    // An earlier authority is not put back, so the lifetimes of two of these should not overlap.
    SetTestCertificateAuthority("");
}
