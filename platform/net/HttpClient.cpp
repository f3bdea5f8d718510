/*
 * Carries out GET requests by setting libcurl options on one easy handle that lives as long as the
 * client and letting NetTransfer run it. The text and stream forms of Get wrap their destination
 * in a sink and end in the sink form, which prepares the handle, attaches the header lines and
 * runs the transfer. Options stay on the handle between requests, so what an earlier request set
 * has to be overwritten or cleared before the next run.
 */
#include "platform/net/HttpClient.h"
#include "platform/ScopeGuard.h"

#include "platform/net/NetTransfer.h"
#include "platform/net/UrlQuery.h"

#include <ostream>

HttpClient::HttpClient() : transfer_(std::make_unique<NetTransfer>(NetTransfer::Kind::Http, *this))
{
    CURL* easy = transfer_->Handle();
    GD_EASY_SETOPT(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    GD_EASY_SETOPT(easy, CURLOPT_MAXREDIRS, 15L);
    GD_EASY_SETOPT(easy, CURLOPT_COOKIEFILE, ""); // cookies in memory, for this client
}

// Defined here because the header only declares NetTransfer, and unique_ptr needs the complete
// type to delete it.
HttpClient::~HttpClient() = default;

void HttpClient::HeaderListFree::operator()(curl_slist* list) const
{
    curl_slist_free_all(list);
}

// libcurl copies the line, so a temporary string may be passed.
void HttpClient::AddHeader(HeaderList& list, const std::string& line)
{
    // The same list grows; only the first line makes a new one.
    if (curl_slist* head = curl_slist_append(list.get(), line.c_str()); head && !list)
        list.reset(head);
}

void HttpClient::Prepare(const std::string& url, const HttpRequest& request)
{
    const HttpRequestFields& fields = request.Fields;
    CURL* easy = transfer_->Handle();
    GD_EASY_SETOPT(easy, CURLOPT_URL, url.c_str());
    GD_EASY_SETOPT(easy, CURLOPT_HTTPGET, 1L);
    // With redirects off, a 3xx answer ends the request with EHttpError.
    GD_EASY_SETOPT(easy, CURLOPT_FOLLOWLOCATION, request.HandleRedirects ? 1L : 0L);
    GD_EASY_SETOPT(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.ConnectTimeout));
    GD_EASY_SETOPT(easy, CURLOPT_USERAGENT, fields.UserAgent.empty() ? nullptr : fields.UserAgent.c_str());
    if (!AllowCookies)
        GD_EASY_SETOPT(easy, CURLOPT_COOKIELIST, "ALL");

    // Basic authentication only towards the account's own server; clearing the
    // fields matters: empty ones would still send an Authorization header.
    // An address without an origin matches none.
    const bool withAccount = fields.BasicAuthentication && (!fields.Username.empty() || !fields.Password.empty()) &&
                             sameOrigin(url, fields.AuthServer);
    if (withAccount) {
        GD_EASY_SETOPT(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        GD_EASY_SETOPT(easy, CURLOPT_USERNAME, fields.Username.c_str());
        GD_EASY_SETOPT(easy, CURLOPT_PASSWORD, fields.Password.c_str());
    } else {
        GD_EASY_SETOPT(easy, CURLOPT_USERNAME, nullptr);
        GD_EASY_SETOPT(easy, CURLOPT_PASSWORD, nullptr);
    }
    // Keeps libcurl from sending the account to another host that a redirect leads to.
    GD_EASY_SETOPT(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
}

void HttpClient::Get(const std::string& url, const DataSink& sink, const HttpRequest& request)
{
    const HttpRequestFields& fields = request.Fields;
    Prepare(url, request);
    HeaderList headers;
    // A name with nothing after the colon makes libcurl drop the Accept header it would otherwise
    // add itself.
    AddHeader(headers, fields.Accept.empty() ? "Accept:" : "Accept: " + fields.Accept);
    if (!fields.ContentType.empty())
        AddHeader(headers, "Content-Type: " + fields.ContentType);
    // A line holding CR or LF is left out without an error, since it would reach the server as
    // more than one header.
    for (const std::string& line : fields.CustomHeaders)
        if (line.find_first_of("\r\n") == std::string::npos)
            AddHeader(headers, line);
    CURL* easy = transfer_->Handle();
    // libcurl keeps this pointer and does not copy the list, so the new list must be set before
    // the move below frees the old one.
    GD_EASY_SETOPT(easy, CURLOPT_HTTPHEADER, headers.get());
    headers_ = std::move(headers); // the earlier list is no longer named by the handle
    effectiveUrl_.clear();
    // Runs on a throw too, so the final address is also known after a failed request.
    const ScopeGuard final([this, easy] {
        char* last = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &last) == CURLE_OK && last)
            effectiveUrl_ = last;
    });
    NetRunOptions options;
    options.ReadTimeoutMs = request.ReadTimeout;
    options.MaxBody = request.MaxBody;
    options.FreshConnection = request.FreshConnection;
    transfer_->Run(urlHost(url), options, sink);
}

std::string HttpClient::Get(const std::string& url, const HttpRequest& request)
{
    // Never an unbounded reply in memory.
    HttpRequest bounded = request;
    // A limit of 0 becomes 4 << 20, or 4194304 bytes; any other limit stays, even a larger one.
    if (bounded.MaxBody == 0)
        bounded.MaxBody = HttpRequest::kDefaultTextLimit;
    std::string body;
    Get(
        url, [&body](const char* data, std::size_t size) { body.append(data, size); }, bounded);
    return body;
}

void HttpClient::Get(const std::string& url, std::ostream& out, const HttpRequest& request)
{
    // The throw does not cross libcurl: the write callback stores it and stops the transfer, and
    // Run rethrows it. Pieces already written stay in the stream.
    Get(
        url,
        [&out, &url](const char* data, std::size_t size) {
            if (!out.write(data, static_cast<std::streamsize>(size)))
                throw ENetError("No se ha podido escribir lo recibido del servidor " + urlHost(url));
        },
        request);
}

// An empty function restores the steady clock.
void HttpClient::SetClock(NetClock now)
{
    transfer_->SetClock(std::move(now));
}

bool HttpClient::Connected() const
{
    return transfer_->Connected();
}

// During a request this only marks it cancelled, and the transfer loop then closes the connection;
// when idle, it closes before returning.
void HttpClient::Disconnect()
{
    transfer_->Disconnect();
}

long HttpClient::ResponseCode() const
{
    return transfer_->ResponseCode();
}
