#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// The bytes percentEncode writes as they are.
class PlainBytes {
public:
    // A-Z, a-z, 0-9 and "-._~": what a query value or a path segment keeps.
    static constexpr PlainBytes Unreserved()
    {
        PlainBytes set;
        for (unsigned char c = 0; c < 0x80; ++c)
            set.plain_[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        return set.With("-._~");
    }
    // Every printable ASCII byte but the blank and those in excluded: what a
    // whole address keeps of itself.
    static constexpr PlainBytes PrintableBut(std::string_view excluded)
    {
        PlainBytes set;
        for (unsigned char c = 0x21; c < 0x7f; ++c)
            set.plain_[c] = excluded.find(static_cast<char>(c)) == std::string_view::npos;
        return set;
    }
    // This set and the bytes of more.
    constexpr PlainBytes With(std::string_view more) const
    {
        PlainBytes set = *this;
        for (char c : more)
            set.plain_[static_cast<unsigned char>(c)] = true;
        return set;
    }
    constexpr bool Contains(unsigned char c) const { return plain_[c]; }

private:
    std::array<bool, 256> plain_{};
};

// Built once, at compile time, rather than at every call.
inline constexpr PlainBytes kUnreservedBytes = PlainBytes::Unreserved();

// Writes every byte of text that is not in plain as "%" and two upper-case
// hexadecimal digits: a query value or a path segment with the default set,
// a mail address with "@" added to it.
std::string percentEncode(std::string_view text, const PlainBytes& plain = kUnreservedBytes);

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
