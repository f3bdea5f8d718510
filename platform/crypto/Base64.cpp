/*
 * Converts bytes to and from Base64 through OpenSSL's block functions. Decoding first runs the
 * text through isCanonical, which also counts the padding; that count is needed again to cut the
 * zero bytes OpenSSL leaves at the end. Output reaches the caller only after both steps succeed.
 */
#include "platform/crypto/Base64.h"

#include <openssl/evp.h>

namespace {

int base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// OpenSSL's decoder skips blanks at the ends and accepts any bits under the
// padding, so the text is checked here first.
bool isCanonical(std::string_view text, std::size_t& padding)
{
    padding = 0;
    if (text.size() % 4 != 0)
        return false;
    // A text that is not empty has at least 4 characters here, so size() - 2 is in range.
    if (!text.empty() && text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t data = text.size() - padding;
    for (std::size_t i = 0; i < data; ++i)
        if (base64Value(static_cast<unsigned char>(text[i])) < 0)
            return false;
    if (padding == 0)
        return true;
    // The last data character carries 4 (one "=") or 2 (two) dropped bits.
    const int last = base64Value(static_cast<unsigned char>(text[data - 1]));
    // With two "=" the low 4 bits must be zero: "TQ==" ends in Q (16) and passes, "TR==" ends in R
    // (17) and fails.
    return (last & (padding == 1 ? 0x03 : 0x0F)) == 0;
}

} // namespace

std::string Base64Encode(std::string_view bytes)
{
    // The extra byte is for the NUL that EVP_EncodeBlock writes: 5 bytes need 8 characters, so 9
    // are allocated and 8 kept.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

bool Base64Decode(std::string_view text, std::string& bytes)
{
    bytes.clear();
    std::size_t padding = 0;
    if (!isCanonical(text, padding))
        return false;
    if (text.empty())
        return true;
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0)
        return false;
    // EVP_DecodeBlock counts the "=" filling as zero bytes.
    out.resize(static_cast<std::size_t>(n) - padding);
    bytes = std::move(out);
    return true;
}
