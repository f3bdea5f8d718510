#include "platform/net/UrlQuery.h"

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
