#include "platform/net/UrlQuery.h"

namespace {

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

} // namespace

std::string percentEncode(std::string_view text, std::string_view alsoPlain)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (IsUnreserved(c) || alsoPlain.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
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
