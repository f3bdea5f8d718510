/*
 * Reads and compares URLs through libcurl's parser and builds percent-encoded queries. Each part
 * of a URL is fetched with a parse of its own, and a failure of any kind becomes an empty string,
 * which the origin comparison takes as no match. A query is encoded as it grows, so its text can
 * be used after any number of additions.
 */
#include "platform/net/UrlQuery.h"

#include "platform/SysUtils.h"

#include <curl/curl.h>

#include <memory>

namespace {

struct UrlCleanup {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

// Part of a URL through libcurl's own parser, so we read it as it will.
std::string UrlPart(const std::string& url, CURLUPart part, unsigned flags)
{
    const std::unique_ptr<CURLU, UrlCleanup> handle(curl_url());
    std::string result;
    // A scheme libcurl cannot transfer is still accepted, so its URL yields a host too.
    if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* value = nullptr;
        if (curl_url_get(handle.get(), part, &value, flags) == CURLUE_OK && value)
            result = value;
        curl_free(value);
    }
    return result;
}

} // namespace

std::string urlOrigin(const std::string& url)
{
    const std::string scheme = UrlPart(url, CURLUPART_SCHEME, 0);
    const std::string host = UrlPart(url, CURLUPART_HOST, 0);
    // An unknown scheme has no default port, so such a URL has an origin only when it names its
    // port.
    const std::string port = UrlPart(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (scheme.empty() || host.empty() || port.empty())
        return {};
    return LowerCase(scheme) + "://" + LowerCase(host) + ":" + port;
}

bool sameOrigin(const std::string& a, const std::string& b)
{
    const std::string origin = urlOrigin(a);
    return !origin.empty() && origin == urlOrigin(b);
}

std::string urlHost(const std::string& url)
{
    return UrlPart(url, CURLUPART_HOST, 0);
}

std::string percentEncode(std::string_view text, const PlainBytes& plain)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (plain.Contains(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits give the first digit: byte 0xE9 has 14 and 9, written "%E9".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

UrlQuery::UrlQuery(std::initializer_list<Param> params)
{
    for (const auto& [name, value] : params)
        Add(name, value);
}

UrlQuery& UrlQuery::Add(std::string_view name, std::string_view value)
{
    text_ += text_.empty() ? '?' : '&';
    text_ += percentEncode(name);
    text_ += '=';
    text_ += percentEncode(value);
    return *this;
}
