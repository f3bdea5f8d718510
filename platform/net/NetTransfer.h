#pragma once

#include "platform/net/NetErrors.h"
#include "platform/net/NetEvents.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Raises ENetError naming an option libcurl refused: one an older library
// does not know, or a value it does not take. A request never goes out
// without one of its options, such as the protocols it may use.
void CheckNetOption(CURLcode code, const char* option);
void CheckNetOption(CURLMcode code, const char* option);
// Sets an option of an easy or a multi handle, raising ENetError with the
// option's name when the library refuses it.
#define GD_EASY_SETOPT(easy, option, value) CheckNetOption(curl_easy_setopt(easy, option, value), #option)
#define GD_MULTI_SETOPT(multi, option, value) CheckNetOption(curl_multi_setopt(multi, option, value), #option)

// What a failed request is, for the error raised to the caller.
enum class NetErrorKind { None, General, Timeout, Closed, Http, FtpLogin, FtpFolder, FtpFile };

struct NetFailure {
    NetErrorKind Kind = NetErrorKind::None;
    std::string Message;
    long ResponseCode = 0;
};

// The failure a finished transfer stands for, from libcurl's result and, for
// HTTP, the status of the answer: Kind None when it succeeded. The message
// names the host at most.
NetFailure DescribeNetFailure(bool http, CURLcode code, long responseCode, const std::string& host);
// The failure of a multi call that ends the transfer.
NetFailure DescribeMultiFailure(CURLMcode code, const std::string& host);
// Raises the exception class of failure.Kind with its message.
[[noreturn]] void RaiseNetFailure(const NetFailure& failure);

// How one request runs; nothing of it is kept for the next request.
struct NetRunOptions {
    // Raise the work events and send the body to the sink.
    bool WithWork = true;
    // Milliseconds of silence of the server once the request is sent; 0 waits without limit.
    int ReadTimeoutMs = 0;
    // Most body bytes accepted; 0 is no limit. More ends the transfer with an error.
    std::uint64_t MaxBody = 0;
    // The request goes over a new connection closed after it, so libcurl can
    // never send it a second time on another connection.
    bool FreshConnection = false;
};

// One libcurl multi handle with one easy handle: one connection, kept alive
// between the requests of its owner, and the loop that runs a transfer with
// the event cadence the windows need. Owned by one client object.
class NetTransfer {
public:
    enum class Kind { Http, Ftp };
    // The longest a close waits for the server's goodbye.
    static constexpr std::chrono::milliseconds kGoodbyeWait{1000};

    NetTransfer(Kind kind, NetEvents& events);
    ~NetTransfer();
    NetTransfer(const NetTransfer&) = delete;
    NetTransfer& operator=(const NetTransfer&) = delete;

    // The easy handle, to set the request's options before Run.
    CURL* Handle() const { return easy_.get(); }
    // The clock of the time-outs and the event cadence; steady_clock unless a
    // test sets its own.
    void SetClock(NetClock now);

    // Runs the prepared request. Raises ENetError (or a kind of it) on
    // failure; for HTTP a status that is not 2xx raises EHttpError. Once the
    // session's stop is requested (platform/SessionStop.h) a new request
    // raises ENetClosed at once, as if disconnected, and a running one ends
    // so within one wait of its loop, whatever its events; it sends nothing
    // more, not even the request of a redirect.
    void Run(const std::string& host, const NetRunOptions& options, const DataSink& sink);

    bool Busy() const { return busy_; }
    // A connection is open (or, during a request, being opened).
    bool Connected() const { return controlSocket_ != CURL_SOCKET_BAD || (busy_ && !sockets_.empty()); }
    // Closes the connection; inside a transfer only asks the loop to do so.
    // An FTP connection says goodbye (QUIT) and waits for the server's answer
    // at most kGoodbyeWait, raising OnWait meanwhile; once the session's stop
    // is requested every connection is dropped as it stands, sending nothing.
    void Disconnect();
    long ResponseCode() const { return request_.responseCode; }
    std::int64_t Received() const { return request_.received; }

private:
    using Clock = std::chrono::steady_clock;
    struct EasyCleanup {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    struct MultiCleanup {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    struct Pending {
        enum What { Status, WorkBegin } what;
        TIdStatus status;
    };

    static std::size_t WriteCallback(char* data, std::size_t size, std::size_t n, void* userp);
    static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t n, void* userp);
    static int PrereqCallback(void* userp, char*, char*, int, int localPort);
    static int ProgressCallback(void* userp, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static curl_socket_t OpenSocketCallback(void* userp, curlsocktype, curl_sockaddr* address);
    static int CloseSocketCallback(void* userp, curl_socket_t socket);

    void PollLoop();
    bool TakeResult();
    void Finish();
    void RaiseOutcome() const;
    void ResetMulti();
    enum class Waits { Raised, Silent };
    void CloseConnection(Waits waits);
    void LeaveServer(Waits waits);
    void DropSockets() const;
    void Queue(TIdStatus status);
    void RaiseQueued();
    void RaiseStatus(TIdStatus status);
    void RaiseWork();
    // Runs a user handler, keeping its time out of the read time-out.
    template <class F> void Raise(F&& handler);
    bool OverLimit(std::uint64_t more) const;

    Kind kind_;
    NetEvents& events_;
    NetClock now_;
    std::unique_ptr<CURL, EasyCleanup> easy_;
    std::unique_ptr<CURLM, MultiCleanup> multi_;

    // The sockets libcurl opened through us; the one the requests go over.
    std::vector<curl_socket_t> sockets_;
    curl_socket_t controlSocket_ = CURL_SOCKET_BAD;
    bool busy_ = false;
    // A close waits for the server's goodbye; OnWait may process messages.
    bool closing_ = false;

    // Everything one request changes, started afresh as a whole by Run.
    struct RequestState {
        std::string host;
        NetRunOptions options;
        const DataSink* sink = nullptr;
        bool cancel = false;
        bool connectingQueued = false;
        bool connectedQueued = false;
        bool workBeginQueued = false;
        bool workBegun = false;
        bool readClockOn = false;
        bool overLimit = false;
        long responseCode = 0;
        // How the loop ended: libcurl's result once done, or why it stopped.
        bool done = false;
        CURLcode result = CURLE_OK;
        bool timedOut = false;
        NetFailure multiFailure;
        std::int64_t received = 0;
        std::int64_t lastWorkCount = -1;
        Clock::time_point lastActivity;
        Clock::time_point lastWork;
        std::exception_ptr sinkError;
        std::vector<Pending> pending;
    };
    RequestState request_;
};
