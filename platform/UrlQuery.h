#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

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
