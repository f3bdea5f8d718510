// The network layer's URL helpers over any text: the origin that decides
// where an account may be sent, the host named in messages, and the
// encoding of query values and path segments.

#include "FuzzSupport.h"

#include "platform/NetTransfer.h"

#include <cctype>
#include <cstring>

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

} // namespace

GD_FUZZ_ENTRY
{
    const std::string text(fuzz::AsText(data, size));

    // Encoded, a value is plain letters and escapes, and decodes to itself.
    const std::string encoded = percentEncode(text);
    for (const char c : encoded)
        FUZZ_CHECK(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-._~%", c) != nullptr);
    FUZZ_CHECK(Decoded(encoded) == text);

    // An encoded value cannot move a request to another server.
    const std::string base = "http://127.0.0.1:8080";
    FUZZ_CHECK(urlOrigin(base + "/php/a.php?FILE=" + encoded) == base);
    FUZZ_CHECK(urlOrigin(base + "/" + encoded) == base);
    FUZZ_CHECK(urlHost("ftp://127.0.0.1/" + encoded + "/x") == "127.0.0.1");

    // An origin is a lower-case scheme, a host and a port, or nothing.
    const std::string origin = urlOrigin(text);
    const std::string host = urlHost(text);
    if (!origin.empty()) {
        FUZZ_CHECK(!host.empty());
        const std::size_t scheme = origin.find("://");
        FUZZ_CHECK(scheme != std::string::npos && scheme > 0);
        for (std::size_t i = 0; i < scheme; ++i)
            FUZZ_CHECK(!std::isupper(static_cast<unsigned char>(origin[i])));
        FUZZ_CHECK(origin.rfind(':') > scheme);
    }
    return 0;
}
