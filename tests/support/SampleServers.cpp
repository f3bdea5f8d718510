/*
 * Starts the sample HTTP and FTP servers as Python child processes and talks to them through
 * files. Each server object owns a temporary folder for its logs and a process whose first output
 * line gives the port. Tests read requests or commands back from the logs, and steer the maker
 * server through a faults file. The rest offers listening and closed ports for connection tests,
 * runs tools to completion, and reads or escapes bytes.
 */
#include "support/SampleServers.h"

#include "platform/net/FtpClient.h"
#include "support/TiedChild.h"
#include "support/TlsAuthority.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string PercentDecode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the percent sign: "%41" becomes "A", while a
        // trailing "%4" is kept as it is. If the first of the two isn't a hex digit, stoi throws.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Binds a 127.0.0.1 socket to a free port.
int BoundSocket(int& port)
{
    // The address keeps port 0, so the kernel picks a free one and getsockname reports it through
    // the parameter. The caller owns the returned descriptor.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind a loopback socket");
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// A new folder of a server's own under the temporary folder.
std::string ServerFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a server folder");
    return pattern;
}

} // namespace

std::string SampleDataDir()
{
    return std::string(GD_SOURCE_DIR) + "/tools/sample";
}

ServerProcess::ServerProcess(const std::string& script, std::vector<std::string> args)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    // The interpreter and script path go in front, leaving the caller's arguments as the script's
    // own.
    args.insert(args.begin(), {GD_PYTHON, std::string(GD_SOURCE_DIR) + "/tools/" + script});
    // The server must not outlive a test program that crashes or is killed.
    pid_ = StartTiedChild(args, nullptr, {.Stdout = out[1]});
    // The parent must drop its write end: while it is open, read would never report the end of
    // output if the server exits early.
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + script);
    }

    // The first line the server prints is its port.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // Waiting in slices of 200 ms lets the loop look at the 20 second deadline again when the
        // server stays silent.
        pollfd wait{out[0], POLLIN, 0};
        if (poll(&wait, 1, 200) <= 0)
            continue;
        char buffer[64];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        // The line may arrive in pieces, so they are gathered until a newline shows up.
        line.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    // atoi stops at the newline, so "8080\n" gives 8080. No output at all gives 0, which counts as
    // a failed start.
    port_ = std::atoi(line.c_str());
    if (port_ <= 0) {
        // The destructor doesn't run when the constructor throws, so the child is killed and
        // reaped here.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error(script + " did not start");
    }
}

ServerProcess::~ServerProcess()
{
    // Asks the server to end, then waits for it so no zombie is left; a wait broken off by a
    // signal is taken up again. A server that ignored SIGTERM would block here.
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string LoggedRequest::Get(const std::string& name) const
{
    const auto found = fields.find(name);
    return found == fields.end() ? std::string() : found->second;
}

MakerServer::MakerServer(const std::string& dataDir, int ftpPort, const ServerCertificate* tls)
    : folder_(ServerFolder("gdmaker")), tls_(tls != nullptr)
{
    // The log and faults paths are fixed here, and the methods below rely on the same names.
    std::vector<std::string> args{"--port",     "0",
                                  "--data",     dataDir,
                                  "--ftp-port", std::to_string(ftpPort),
                                  "--log",      folder_ + "/requests.log",
                                  "--faults",   folder_ + "/faults.json"};
    if (tls)
        args.insert(args.end(), {"--tls-cert", tls->CertFile, "--tls-key", tls->KeyFile});
    process_ = std::make_unique<ServerProcess>("maker_server.py", args);
}

MakerServer::~MakerServer()
{
    // The server has to be gone before its folder is removed, or it could still be writing there.
    // The same order holds for the FTP server.
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string MakerServer::BaseUrl() const
{
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port());
}

void MakerServer::SetFaults(const std::string& rulesJson) const
{
    // Written aside and renamed, so the server never reads half a file.
    const std::string temporary = folder_ + "/faults.tmp";
    {
        // The inner scope closes the stream, so the text is on file before the rename. rulesJson
        // goes in unchecked and must be a JSON value: "[]" gives {"rules": []}.
        std::ofstream out(temporary, std::ios::trunc);
        out << "{\"rules\": " << rulesJson << "}\n";
    }
    std::filesystem::rename(temporary, folder_ + "/faults.json");
}

std::vector<LoggedRequest> MakerServer::Requests() const
{
    std::vector<LoggedRequest> requests;
    std::ifstream in(folder_ + "/requests.log");
    std::string line;
    while (std::getline(in, line)) {
        LoggedRequest request;
        std::istringstream fields(line);
        std::string field;
        // A log line is a request, with name=value fields parted by tabs. Splitting comes before
        // decoding, so an escaped tab or equals sign in a value does no harm. A field without "="
        // is skipped, and a repeated name keeps its last value.
        while (std::getline(fields, field, '\t')) {
            const std::size_t equals = field.find('=');
            if (equals != std::string::npos)
                request.fields[field.substr(0, equals)] = PercentDecode(field.substr(equals + 1));
        }
        requests.push_back(std::move(request));
    }
    return requests;
}

void MakerServer::ClearLog() const
{
    // Opening with trunc empties the log in place, and the temporary stream closes at once.
    std::ofstream(folder_ + "/requests.log", std::ios::trunc);
}

FtpServer::FtpServer(const std::string& dataDir, int throttle, Answers answers) : folder_(ServerFolder("gdftp"))
{
    std::vector<std::string> args{"--port",     "0",
                                  "--data",     dataDir,
                                  "--throttle", std::to_string(throttle),
                                  "--commands", folder_ + "/commands.log"};
    // Always passes no option; UntilARefusal passes reply code 550, and the remaining choice
    // passes 125 and 150.
    if (answers != Answers::Always)
        args.insert(args.end(), {"--silent-after", answers == Answers::UntilARefusal ? "550" : "125,150"});
    process_ = std::make_unique<ServerProcess>("ftp_server.py", args);
}

FtpServer::~FtpServer()
{
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> FtpServer::Commands() const
{
    std::vector<std::string> commands;
    std::ifstream in(folder_ + "/commands.log");
    for (std::string line; std::getline(in, line);)
        commands.push_back(line);
    return commands;
}

void UseSampleFtpAccount(FtpClient& ftp, int port)
{
    ftp.Host = "127.0.0.1";
    ftp.Port = port;
    ftp.Username = FtpServer::kUser;
    ftp.Password = FtpServer::kPassword;
}

SilentListener::SilentListener()
{
    fd_ = BoundSocket(port_);
    // Nothing here calls accept: the kernel completes a client's connection from the backlog, and
    // the client then waits for bytes that don't come.
    listen(fd_, 4);
}

SilentListener::~SilentListener()
{
    close(fd_);
}

int ClosedPort()
{
    int port = 0;
    // The port was free a moment ago and is released at once, so connecting to it is refused
    // unless another program takes it in between.
    close(BoundSocket(port));
    return port;
}

void RunToEnd(std::vector<std::string> args)
{
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = StartTiedChild(args, nullptr, {.Stderr = quiet});
    if (quiet >= 0)
        ::close(quiet);
    if (pid < 0)
        throw std::runtime_error("cannot run " + args[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal counts as failure just like a nonzero exit code. The message names the
    // first two arguments, which for RunTool are the interpreter and the script.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " " + (args.size() > 1 ? args[1] : std::string()) + " failed");
}

void RunTool(const std::string& script, std::vector<std::string> args)
{
    args.insert(args.begin(), {GD_PYTHON, std::string(GD_SOURCE_DIR) + "/tools/" + script});
    RunToEnd(std::move(args));
}

std::string ReadFileBytes(const std::string& path)
{
    // A file that can't be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string JsonBytes(std::string_view bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    // The bytes are taken as unsigned: where char is signed, 0xe9 would be negative, pass for a
    // control character and index before the hex table.
    for (unsigned char c : bytes) {
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) {
            // Bytes above 0x7f travel as the server's escaped surrogates.
            out += c >= 0x80 ? "\\udc" : "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}
