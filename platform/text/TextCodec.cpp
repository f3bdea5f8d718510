/*
 * Brings server text into UTF-8. DisplayText asks IsValidUtf8 first and converts only when the
 * check fails, byte by byte through appendUtf8. The check has to be strict, because a Windows-1252
 * text that passed it would be shown unconverted.
 */
#include "platform/text/TextCodec.h"

#include <cstdint>

namespace {

// Code points of Windows-1252's bytes 0x80..0x9F; the five unassigned bytes
// keep their C1 code point, as Windows converts them.
constexpr std::uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes one to three bytes, enough for code points up to 0xFFFF; the largest one DisplayText
// passes is 0x2122. The euro sign 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 are left out: they could only begin overlong forms.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            if (b0 == 0xE0)
                low = 0xA0; // overlong
            else if (b0 == 0xED)
                high = 0x9F; // surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            if (b0 == 0xF0)
                low = 0x90; // overlong
            else if (b0 == 0xF4)
                high = 0x8F; // beyond U+10FFFF
        } else {
            return false;
        }
        // A sequence cut off at the end of the text is refused before its later bytes are read.
        if (n - i < length)
            return false;
        // Only the second byte has a narrowed range; the later ones take any continuation byte, 80
        // to BF.
        auto b1 = static_cast<unsigned char>(text[i + 1]);
        if (b1 < low || b1 > high)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            auto b = static_cast<unsigned char>(text[i + k]);
            if (b < 0x80 || b > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

std::string DisplayText(std::string_view serverText)
{
    if (IsValidUtf8(serverText))
        return std::string(serverText);
    std::string out;
    out.reserve(serverText.size() + serverText.size() / 2);
    for (char c : serverText) {
        auto b = static_cast<unsigned char>(c);
        // Outside 80 to 9F a Windows-1252 byte equals its code point, so E9 passes straight on and
        // becomes C3 A9.
        if (b >= 0x80 && b <= 0x9F)
            appendUtf8(out, kHighControls[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}
