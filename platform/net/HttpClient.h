#pragma once

#include "platform/net/NetErrors.h"
#include "platform/net/NetEvents.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class NetTransfer;
struct curl_slist;

// The request fields of one HTTP request.
struct HttpRequestFields {
    std::string Accept = "text/html, */*";
    std::string UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
    std::string ContentType;
    // Further "Name: value" lines.
    std::vector<std::string> CustomHeaders;
    bool BasicAuthentication = false;
    std::string Username;
    std::string Password;
    // Base URL of the server the account belongs to: the credentials go only
    // to URLs with its scheme, host and port, also after a redirect. With no
    // server named, no credentials are sent.
    std::string AuthServer;
};

// Everything one GET goes with; nothing of it stays on the client for the
// next request.
struct HttpRequest {
    // What a reply read into memory may hold when the caller names no limit.
    static constexpr std::size_t kDefaultTextLimit = 4u << 20;

    HttpRequestFields Fields;
    // Milliseconds; 0 waits without limit. The read time-out is the longest
    // silence of the server once the request is sent.
    int ConnectTimeout = 0;
    int ReadTimeout = 0;
    bool HandleRedirects = false;
    // Most body bytes taken, checked while they arrive; 0 is no limit (the
    // text Get then keeps kDefaultTextLimit). More fails the request.
    std::size_t MaxBody = 0;
    // A request that changes something on the server: sent over a new
    // connection closed afterwards, so the library never repeats it.
    bool FreshConnection = false;
};

// HTTP (and https) GET client: one connection, kept alive between its
// requests, so the status events are those of this client. Blocking; events
// are raised on the calling thread while the request runs.
class HttpClient : public NetEvents {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The client's cookie store keeps what its servers set, for its later
    // requests; off, every request starts without cookies.
    bool AllowCookies = true;

    // GET of url; the body as text, into a stream, or piece by piece.
    std::string Get(const std::string& url, const HttpRequest& request = {});
    void Get(const std::string& url, std::ostream& out, const HttpRequest& request = {});
    void Get(const std::string& url, const DataSink& sink, const HttpRequest& request = {});

    bool Connected() const;
    // Closes the connection. Called from an event during a request, it makes
    // that request fail with ENetClosed.
    void Disconnect();
    // Status of the last answer (0 before any).
    long ResponseCode() const;
    // The URL the last request ended at, after any redirects followed.
    std::string EffectiveUrl() const { return effectiveUrl_; }
    // The clock of the read time-out and the work events (NetTransfer::SetClock).
    void SetClock(NetClock now);

private:
    struct HeaderListFree {
        void operator()(curl_slist* list) const;
    };
    using HeaderList = std::unique_ptr<curl_slist, HeaderListFree>;

    static void AddHeader(HeaderList& list, const std::string& line);
    void Prepare(const std::string& url, const HttpRequest& request);

    // The last request's header lines: the handle names them until the next
    // request names others, so they outlive the handle.
    HeaderList headers_;
    std::unique_ptr<NetTransfer> transfer_;
    std::string effectiveUrl_;
};
