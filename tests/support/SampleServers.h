#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The sample data set of tools/sample.
std::string SampleDataDir();

// A server process of tools/ run with the system Python on a free 127.0.0.1
// port; stopped (and waited for) on destruction, killed when the thread that
// started it ends (the test program's main thread: with the program, however
// it ends).
class ServerProcess {
public:
    ServerProcess(const std::string& script, std::vector<std::string> args);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// One request as the maker server logged it.
struct LoggedRequest {
    std::map<std::string, std::string> fields;

    std::string Get(const std::string& name) const;
    bool Has(const std::string& name) const { return fields.contains(name); }
    std::string Param(const std::string& name) const { return Get("param." + name); }
};

struct ServerCertificate;
class FtpClient;

// The sample maker server (tools/maker_server.py) with its fault switches
// and request log in a temporary folder of its own; with a certificate it
// speaks https only.
class MakerServer {
public:
    // The accounts and customer of the sample data set.
    static constexpr const char* kFileUser = "ficheros";
    static constexpr const char* kFilePassword = "F1cheros-demo";
    static constexpr const char* kDownloadUser = "descargas";
    static constexpr const char* kDownloadPassword = "Descarg4s-demo";
    static constexpr const char* kEmail = "cliente@ejemplo.es";
    static constexpr const char* kPassword = "clave2024";
    static constexpr int kCustomerNumber = 1042;

    explicit MakerServer(const std::string& dataDir = SampleDataDir(), int ftpPort = 21,
                         const ServerCertificate* tls = nullptr);
    ~MakerServer();

    int Port() const { return process_->Port(); }
    // "http://127.0.0.1:<port>" (https with a certificate), without a closing "/".
    std::string BaseUrl() const;

    // The JSON array of fault rules (see tools/maker_server.py); "[]" clears.
    void SetFaults(const std::string& rulesJson) const;
    void ClearFaults() const { SetFaults("[]"); }
    std::vector<LoggedRequest> Requests() const;
    void ClearLog() const;

private:
    std::string folder_;
    bool tls_ = false;
    std::unique_ptr<ServerProcess> process_;
};

// Fixture sharing one maker server among the tests of a suite; each test
// starts with no faults and an empty log.
class MakerServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new MakerServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        server->ClearFaults();
        server->ClearLog();
    }

    static inline MakerServer* server = nullptr;
};

// The sample FTP server (tools/ftp_server.py, pyftpdlib); throttle limits
// what each transfer sends per second (0 = no limit). As a server that
// hangs, a connection can answer nothing more (it still reads) once it has
// refused a folder or a file (550), or once it started sending a file (150):
// the file's bytes come, its end's answer does not.
class FtpServer {
public:
    enum class Answers { Always, UntilARefusal, UntilAFileIsSent };

    explicit FtpServer(const std::string& dataDir = SampleDataDir(), int throttle = 0,
                       Answers answers = Answers::Always);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    int Port() const { return process_->Port(); }
    // The name of every command received so far, in order, answered or not,
    // with "CONNECT" for each new connection.
    std::vector<std::string> Commands() const;

    static constexpr const char* kUser = "norvex01";
    static constexpr const char* kPassword = "ftpclave01";

private:
    std::string folder_;
    std::unique_ptr<ServerProcess> process_;
};

// Points a client at 127.0.0.1:port with the sample FTP account.
void UseSampleFtpAccount(FtpClient& ftp, int port);

// Both sample servers over one data folder, the maker server's group files
// naming the FTP server's port.
struct SampleServers {
    explicit SampleServers(const std::string& dataDir = SampleDataDir()) : ftp(dataDir), maker(dataDir, ftp.Port()) {}
    FtpServer ftp;
    MakerServer maker;
};

// A listening 127.0.0.1 socket that never accepts, so a client's connection
// is made but never greeted nor answered.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A 127.0.0.1 port with nothing listening on it.
int ClosedPort();

// Runs the program args[0] (searched on PATH) with the rest as its
// arguments to its end, tied to this test program, its error output
// discarded; throws when it cannot start or ends with other than status 0.
void RunToEnd(std::vector<std::string> args);
// Runs a script of tools/ with the system Python to its end, as RunToEnd.
void RunTool(const std::string& script, std::vector<std::string> args);

// The bytes of a file ("" when it cannot be read).
std::string ReadFileBytes(const std::string& path);

// Any bytes as a quoted JSON string for a fault rule: the server turns it
// back into the same bytes.
std::string JsonBytes(std::string_view bytes);
