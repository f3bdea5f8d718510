#include "platform/HttpClient.h"

#include <ostream>

namespace {

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    void Add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

} // namespace

HttpClient::HttpClient() : transfer_(std::make_unique<NetTransfer>(NetTransfer::Kind::Http, *this))
{
    CURL* easy = transfer_->Handle();
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 15L);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // cookies in memory, for this client
}

HttpClient::~HttpClient() = default;

void HttpClient::Prepare(const std::string& url)
{
    CURL* easy = transfer_->Handle();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, HandleRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, Request.UserAgent.empty() ? nullptr : Request.UserAgent.c_str());
    if (!AllowCookies)
        curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");

    // Basic authentication only towards the account's own server; clearing the
    // fields matters: empty ones would still send an Authorization header.
    const bool withAccount = Request.BasicAuthentication &&
                             (!Request.Username.empty() || !Request.Password.empty()) &&
                             !Request.AuthServer.empty() && urlOrigin(url) == urlOrigin(Request.AuthServer);
    if (withAccount) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(easy, CURLOPT_USERNAME, Request.Username.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, Request.Password.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(easy, CURLOPT_PASSWORD, nullptr);
    }
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
}

void HttpClient::Get(const std::string& url, const DataSink& sink)
{
    Prepare(url);
    HeaderList headers;
    headers.Add(Request.Accept.empty() ? "Accept:" : "Accept: " + Request.Accept);
    if (!Request.ContentType.empty())
        headers.Add("Content-Type: " + Request.ContentType);
    for (const std::string& line : Request.CustomHeaders)
        if (line.find_first_of("\r\n") == std::string::npos)
            headers.Add(line);
    CURL* easy = transfer_->Handle();
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);
    struct Unset {
        CURL* easy;
        ~Unset() { curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr); }
    } unset{easy};
    effectiveUrl_.clear();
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
    transfer_->Run(urlHost(url), true, sink, ReadTimeout);
}

std::string HttpClient::Get(const std::string& url)
{
    std::string body;
    Get(url, [&body](const char* data, std::size_t size) { body.append(data, size); });
    return body;
}

void HttpClient::Get(const std::string& url, std::ostream& out)
{
    Get(url, [&out, &url](const char* data, std::size_t size) {
        if (!out.write(data, static_cast<std::streamsize>(size)))
            throw ENetError("No se ha podido escribir lo recibido del servidor " + urlHost(url));
    });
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
