/*
 * Runs HTTP GET requests over one reused NetTransfer and hands the reply to a sink, a string or a
 * stream. The string and stream overloads of Get wrap the sink overload, which sets the options
 * through Prepare, adds the headers and stays in Run until the transfer ends. The easy handle
 * keeps its options between requests, so what one request sets has to be set again or cleared for
 * the next.
 */
#include "platform/HttpClient.h"

#include <ostream>

namespace {

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    // The append copies the text, so a temporary string may be passed.
    void Add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

} // namespace

// The transfer keeps a reference to this object as its NetEvents, so it raises the handlers set on
// the client.
HttpClient::HttpClient() : transfer_(std::make_unique<NetTransfer>(NetTransfer::Kind::Http, *this))
{
    CURL* easy = transfer_->Handle();
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 15L);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // cookies in memory, for this client
}

HttpClient::~HttpClient() = default;

void HttpClient::Prepare(const std::string& url, const HttpRequest& request)
{
    const HttpRequestFields& fields = request.Fields;
    CURL* easy = transfer_->Handle();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.HandleRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.ConnectTimeout));
    // A null agent clears the one an earlier request left, and no User-Agent header is sent.
    curl_easy_setopt(easy, CURLOPT_USERAGENT, fields.UserAgent.empty() ? nullptr : fields.UserAgent.c_str());
    if (!AllowCookies)
        curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");

    // Basic authentication only towards the account's own server; clearing the
    // fields matters: empty ones would still send an Authorization header.
    // An address without an origin matches none.
    const bool withAccount = fields.BasicAuthentication && (!fields.Username.empty() || !fields.Password.empty()) &&
                             sameOrigin(url, fields.AuthServer);
    if (withAccount) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(easy, CURLOPT_USERNAME, fields.Username.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, fields.Password.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(easy, CURLOPT_PASSWORD, nullptr);
    }
    // On a redirect to another host libcurl then keeps the user name and password back.
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
}

void HttpClient::Get(const std::string& url, const DataSink& sink, const HttpRequest& request)
{
    const HttpRequestFields& fields = request.Fields;
    Prepare(url, request);
    HeaderList headers;
    // A header name with nothing after the colon removes the Accept header libcurl would add by
    // itself.
    headers.Add(fields.Accept.empty() ? "Accept:" : "Accept: " + fields.Accept);
    if (!fields.ContentType.empty())
        headers.Add("Content-Type: " + fields.ContentType);
    // A line with a CR or LF inside is skipped, since it would end early and start another header.
    for (const std::string& line : fields.CustomHeaders)
        if (line.find_first_of("\r\n") == std::string::npos)
            headers.Add(line);
    CURL* easy = transfer_->Handle();
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);
    // libcurl keeps only the pointer to the list. Locals die in reverse order, so this clears the
    // option before headers frees the list, also when Run throws.
    struct Unset {
        CURL* easy;
        ~Unset() { curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr); }
    } unset{easy};
    effectiveUrl_.clear();
    // Stores the address reached after any redirects, even when Run throws; the text belongs to
    // the handle, so it is copied.
    struct Final {
        CURL* easy;
        std::string& url;
        ~Final()
        {
            char* last = nullptr;
            if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &last) == CURLE_OK && last)
                url = last;
        }
    } final{easy, effectiveUrl_};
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
    if (bounded.MaxBody == 0)
        bounded.MaxBody = HttpRequest::kDefaultTextLimit;
    std::string body;
    Get(url, [&body](const char* data, std::size_t size) { body.append(data, size); }, bounded);
    return body;
}

void HttpClient::Get(const std::string& url, std::ostream& out, const HttpRequest& request)
{
    Get(
        url,
        [&out, &url](const char* data, std::size_t size) {
            // This throw does not cross libcurl: WriteCallback holds the exception and Run raises
            // it again after the loop.
            if (!out.write(data, static_cast<std::streamsize>(size)))
                throw ENetError("No se ha podido escribir lo recibido del servidor " + urlHost(url));
        },
        request);
}

bool HttpClient::Connected() const
{
    return transfer_->Connected();
}

void HttpClient::Disconnect()
{
    transfer_->Disconnect();
}

long HttpClient::ResponseCode() const
{
    return transfer_->ResponseCode();
}
