#pragma once

#include "platform/Exception.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

// Statuses of a network client's connection, as the windows show them.
enum class TIdStatus { hsResolving, hsConnecting, hsConnected, hsDisconnecting, hsDisconnected };
enum class TWorkMode { wmRead, wmWrite };

// The events every network client raises, always on the calling thread and
// never from inside libcurl, so a handler may process window messages and
// call Disconnect().
struct NetEvents {
    std::function<void(TIdStatus status, const std::string& text)> OnStatus;
    // The announced length of what follows; -1 when none was announced.
    std::function<void(TWorkMode mode, std::int64_t countMax)> OnWorkBegin;
    std::function<void(TWorkMode mode, std::int64_t count)> OnWork;
    std::function<void(TWorkMode mode)> OnWorkEnd;
};

// Receives the body of a transfer piece by piece.
using DataSink = std::function<void(const char* data, std::size_t size)>;

// Failures of the network layer. Their messages name the server's host at
// most: never the path, the query or an account.
GD_DECLARE_EXCEPTION(ENetError, Exception)
// No byte arrived within the read time-out, or the connect time-out ran out.
GD_DECLARE_EXCEPTION(ENetTimeout, ENetError)
// The client was disconnected (or aborted) while the transfer was at work.
GD_DECLARE_EXCEPTION(ENetClosed, ENetError)
// A second request started while one is at work on the same client.
GD_DECLARE_EXCEPTION(ENetBusy, ENetError)
// The FTP server refused the user name or the password.
GD_DECLARE_EXCEPTION(EFtpLoginError, ENetError)
// The FTP server has no such folder (or refused to enter it).
GD_DECLARE_EXCEPTION(EFtpFolderError, ENetError)
// The FTP server has no such file.
GD_DECLARE_EXCEPTION(EFtpFileError, ENetError)

// An answer of the HTTP server with an error status (or an unfollowed redirect).
class EHttpError : public ENetError {
public:
    EHttpError(std::string message, long responseCode)
        : ENetError(std::move(message)), responseCode_(responseCode) {}
    const char* ClassName() const noexcept override { return "EHttpError"; }
    long ResponseCode() const noexcept { return responseCode_; }

private:
    long responseCode_;
};

// Percent-encodes every byte but A-Z, a-z, 0-9 and "-._~" (a query value or a
// path segment).
std::string percentEncode(std::string_view text);

// The scheme, host and port of a URL, in lower case with the scheme's default
// port filled in ("http://host:80"); empty when the URL has no host.
std::string urlOrigin(const std::string& url);
// The host name of a URL, or the empty text.
std::string urlHost(const std::string& url);

// One libcurl multi handle with one easy handle: one connection, kept alive
// between the requests of its owner, and the loop that runs a transfer with
// the event cadence the windows need. Owned by one client object.
class NetTransfer {
public:
    enum class Kind { Http, Ftp };

    NetTransfer(Kind kind, NetEvents& events);
    ~NetTransfer();
    NetTransfer(const NetTransfer&) = delete;
    NetTransfer& operator=(const NetTransfer&) = delete;

    // The easy handle, to set the request's options before Run.
    CURL* Handle() const { return easy_; }

    // Runs the prepared request. withWork raises the work events and sends the
    // body to sink. Raises ENetError (or a kind of it) on failure; for HTTP a
    // status that is not 2xx raises EHttpError.
    void Run(const std::string& host, bool withWork, const DataSink& sink, int readTimeoutMs);

    bool Busy() const { return busy_; }
    // A connection is open (or, during a request, being opened).
    bool Connected() const { return controlSocket_ != CURL_SOCKET_BAD || (busy_ && !sockets_.empty()); }
    // Closes the connection; inside a transfer only asks the loop to do so.
    void Disconnect();
    long ResponseCode() const { return responseCode_; }
    std::int64_t Received() const { return received_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        enum What { Status, WorkBegin } what;
        TIdStatus status;
    };

    static std::size_t WriteCallback(char* data, std::size_t size, std::size_t n, void* self);
    static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t n, void* self);
    static int PrereqCallback(void* self, char*, char*, int, int);
    static curl_socket_t OpenSocketCallback(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int CloseSocketCallback(void* self, curl_socket_t socket);

    void ResetMulti();
    void CloseConnection();
    void Queue(TIdStatus status);
    void RaiseQueued();
    void RaiseStatus(TIdStatus status);
    void RaiseWork();
    // Runs a user handler, keeping its time out of the read time-out.
    template <class F> void Raise(F&& handler);
    [[noreturn]] void Fail(CURLcode code);
    [[noreturn]] void FailHttp();

    Kind kind_;
    NetEvents& events_;
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
    std::string host_;

    // The sockets libcurl opened through us; the one the requests go over.
    std::vector<curl_socket_t> sockets_;
    curl_socket_t controlSocket_ = CURL_SOCKET_BAD;
    bool busy_ = false;
    bool cancel_ = false;
    bool withWork_ = false;
    bool connectingQueued_ = false;
    bool connectedQueued_ = false;
    bool workBeginQueued_ = false;
    bool workBegun_ = false;
    bool readClockOn_ = false;
    long responseCode_ = 0;
    std::int64_t received_ = 0;
    std::int64_t lastWorkCount_ = -1;
    Clock::time_point lastActivity_;
    Clock::time_point lastWork_;
    const DataSink* sink_ = nullptr;
    std::exception_ptr sinkError_;
    std::vector<Pending> pending_;
};
