#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// Percent-encodes every byte but A-Z, a-z, 0-9, "-._~" and those in
// alsoPlain: a query value or a path segment with none, a mail address that
// keeps its "@".
std::string percentEncode(std::string_view text, std::string_view alsoPlain = {});

// The scheme, host and port of a URL, in lower case with the scheme's default
// port filled in ("http://host:80"); empty when the URL cannot be parsed
// strictly or has no scheme or host.
std::string urlOrigin(const std::string& url);
// Both URLs have an origin and it is the same one; an address without an
// origin matches none, not even another such address.
bool sameOrigin(const std::string& a, const std::string& b);
// The host name of a URL, or the empty text.
std::string urlHost(const std::string& url);

// A URL query built from its parts: each name and value is percent-encoded
// as it is put in, so the server decodes exactly what was given, whatever
// "&", "=", "+", "%" or "#" a value holds.
class UrlQuery {
public:
    using Param = std::pair<std::string_view, std::string_view>;

    UrlQuery() = default;
    UrlQuery(std::initializer_list<Param> params);

    UrlQuery& Add(std::string_view name, std::string_view value);
    // "?A=x&B=y", or the empty text without parameters.
    const std::string& Text() const { return text_; }
    bool Empty() const { return text_.empty(); }

private:
    std::string text_;
};
