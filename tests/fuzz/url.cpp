// The network layer's URL helpers over any text: the origin that decides
// where an account may be sent, the host named in messages, the encoding of
// path segments and the queries built from names and values.

#include "FuzzSupport.h"

#include "platform/net/NetTransfer.h"
#include "platform/net/UrlQuery.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Decoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        FUZZ_CHECK(i + 2 < text.size());
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        FUZZ_CHECK(high >= 0 && low >= 0);
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// What the server decodes of a query is what was put in, pair by pair.
void Query(FuzzedDataProvider& input)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    UrlQuery query;
    const int count = input.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < count; ++i) {
        pairs.emplace_back(input.ConsumeRandomLengthString(16), input.ConsumeRandomLengthString(40));
        query.Add(pairs.back().first, pairs.back().second);
    }
    const std::string& text = query.Text();
    FUZZ_CHECK(query.Empty() == pairs.empty());
    std::vector<std::pair<std::string, std::string>> read;
    if (!text.empty()) {
        FUZZ_CHECK(text[0] == '?');
        std::size_t at = 1;
        for (;;) {
            const std::size_t end = std::min(text.find('&', at), text.size());
            const std::string_view part = std::string_view(text).substr(at, end - at);
            const std::size_t eq = part.find('=');
            FUZZ_CHECK(eq != std::string_view::npos);
            read.emplace_back(Decoded(part.substr(0, eq)), Decoded(part.substr(eq + 1)));
            if (end == text.size())
                break;
            at = end + 1;
        }
    }
    FUZZ_CHECK(read == pairs);
    const std::string base = "http://127.0.0.1:8080";
    FUZZ_CHECK(sameOrigin(base + "/php/tarvel/getfilecnf.php" + text, base + "/"));
}

void Text(const std::string& text)
{
    // Encoded, a path segment is plain letters and escapes, and decodes to itself.
    const std::string encoded = percentEncode(text);
    for (const char c : encoded)
        FUZZ_CHECK(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-._~%", c) != nullptr);
    FUZZ_CHECK(Decoded(encoded) == text);

    // An encoded segment cannot move a request to another server.
    const std::string base = "http://127.0.0.1:8080";
    FUZZ_CHECK(urlOrigin(base + "/" + encoded) == base);
    FUZZ_CHECK(urlHost("ftp://127.0.0.1/" + encoded + "/x") == "127.0.0.1");

    // An origin is a lower-case scheme, a host and a port, or nothing; an
    // address without one matches no address, itself included.
    const std::string origin = urlOrigin(text);
    const std::string host = urlHost(text);
    FUZZ_CHECK(sameOrigin(text, text) == !origin.empty());
    FUZZ_CHECK(sameOrigin(text, base) == (origin == base));
    FUZZ_CHECK(!sameOrigin(text, ""));
    if (!origin.empty()) {
        FUZZ_CHECK(!host.empty());
        const std::size_t scheme = origin.find("://");
        FUZZ_CHECK(scheme != std::string::npos && scheme > 0);
        for (std::size_t i = 0; i < scheme; ++i)
            FUZZ_CHECK(!std::isupper(static_cast<unsigned char>(origin[i])));
        FUZZ_CHECK(origin.rfind(':') > scheme);
    }
}

} // namespace

GD_FUZZ_ENTRY
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0) {
        Text(std::string(fuzz::AsText(data + 1, size - 1)));
    } else {
        FuzzedDataProvider input(data + 1, size - 1);
        Query(input);
    }
    return 0;
}
