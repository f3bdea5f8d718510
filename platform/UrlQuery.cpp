/*
 * Builds a URL query by appending percent-encoded pairs, with "?" before the first and "&" before
 * each later one.
 */
#include "platform/UrlQuery.h"

#include "platform/NetTransfer.h"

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
