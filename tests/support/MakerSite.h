#pragma once

#include "support/EnvGuard.h"
#include "support/SampleServers.h"
#include "support/Sandbox.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The sample maker server over a writable copy of the sample data set, so a
// test can change the version site's files and the configuration files;
// with a certificate it speaks https only.
class MakerSite {
public:
    explicit MakerSite(const std::filesystem::path& folder, int ftpPort = 21, const ServerCertificate* tls = nullptr);

    const MakerServer& Server() const { return *server_; }
    std::string BaseUrl() const { return server_->BaseUrl(); }

    // A file of the version site and direct files (www/), of the
    // configuration script (cnf/) or of the program script (prg/).
    void WriteWww(const std::string& name, const std::string& bytes) const;
    void WriteCnf(const std::string& name, const std::string& text) const;
    void RemoveCnf(const std::string& name) const;
    // The version file "/tarvel/tarvel.ini".
    void WriteVersionFile(const std::string& text) const { WriteWww("tarvel/tarvel.ini", text); }

    // Paths of the logged requests, in order.
    std::vector<std::string> RequestedPaths() const;
    // The FILE values (configuration script), ACTION values (download check)
    // and other files' names of the logged requests, in order: "tarvel.ini",
    // "conf.ini", "ACTION=1", ...
    std::vector<std::string> RequestTrail() const;

private:
    std::filesystem::path data_;
    std::unique_ptr<MakerServer> server_;
};

// One maker site for a whole test suite, started by the suite's
// SetUpTestSuite and stopped by its TearDownTestSuite; its log and faults
// are cleared and the version file reset to the built-in version by Reset,
// for each test.
class SuiteSite {
public:
    static void Start();
    static void Stop();
    static const MakerSite& Get();
    static void Reset();
};

// Stands in for the user's browser: $BROWSER names a recorder script for the
// scope, and the address it was last started with can be read back.
class BrowserRecorder {
public:
    explicit BrowserRecorder(const std::filesystem::path& folder);

    // The address the browser was started with; empty when it was not
    // started within timeoutMilliseconds.
    std::string WaitForUrl(int timeoutMilliseconds = 5000) const;
    bool Started() const;

private:
    std::string record_;
    std::string script_;
    EnvGuard browser_;
    EnvGuard recordEnv_;
};
