#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// Percent-encodes every byte but A-Z, a-z, 0-9, "-._~" and those in
// alsoPlain: a query value or a path segment with none, a mail address that
// keeps its "@".
std::string percentEncode(std::string_view text, std::string_view alsoPlain = {});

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
