/*
 * Splits, filters, pads and escapes text held as bytes, keeping no state between calls.
 * SplitToList does the field work: PadFields splits with it, widens each field through PadLeft and
 * puts the separators back. Character sets hold one flag per byte value, so a multi-byte character
 * is tested as separate bytes, and widths count bytes too.
 */
#include "base/cadenas.h"

#include "platform/text/NumberFormat.h"

TCharSet CharSetOf(std::string_view chars)
{
    TCharSet set;
    for (char c : chars)
        set.set(static_cast<unsigned char>(c));
    return set;
}

TCharSet DigitChars()
{
    return CharSetOf("0123456789");
}

TCharSet AlphaNumChars()
{
    return CharSetOf("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

std::unique_ptr<TStringList> SplitToList(std::string_view text, std::string_view separator)
{
    auto list = std::make_unique<TStringList>();
    std::string_view rest = text;
    // The loop ends once nothing is left, so "" gives no entries and "a,b," gives two, while
    // "a,,b" keeps its empty middle entry.
    while (!rest.empty()) {
        // An empty separator would be found at 0 and remove nothing, so the loop would never end;
        // treated as not found, it gives the whole text as one entry.
        std::size_t at = separator.empty() ? std::string_view::npos : rest.find(separator);
        if (at == std::string_view::npos) {
            list->Add(std::string(rest));
            break;
        }
        list->Add(std::string(rest.substr(0, at)));
        rest.remove_prefix(at + separator.size());
    }
    return list;
}

std::string KeepChars(std::string_view text, const TCharSet& chars)
{
    std::string result;
    for (char c : text) {
        if (chars.test(static_cast<unsigned char>(c)))
            result += c;
    }
    return result;
}

std::string FormatFloatRight(std::string_view format, long double value, const TFormatSettings& settings)
{
    std::string number = FormatFloat(format, value, settings);
    // The format's length serves as the width: a six-character format puts two blanks before a
    // four-character number, and a longer number is kept whole.
    if (format.size() > number.size())
        number.insert(0, format.size() - number.size(), ' ');
    return number;
}

std::string PadLeft(char ch, std::string_view text, int width)
{
    std::string result;
    // Compared as int, so a negative width adds nothing; text already wide enough is not cut.
    if (width > static_cast<int>(text.size()))
        result.assign(static_cast<std::size_t>(width) - text.size(), ch);
    result += text;
    return result;
}

std::string PadFields(std::string_view text, std::string_view separator, std::string_view padText, int width)
{
    // Just the first byte of padText is used.
    const char pad = padText.empty() ? ' ' : padText[0];
    auto fields = SplitToList(text, separator);
    std::string result;
    for (int i = 0; i < fields->Count(); ++i) {
        if (i > 0)
            result += separator;
        // "7-12" with separator "-", pad "0" and width 3 becomes "007-012"; a separator at the
        // very end is lost in the split.
        result += PadLeft(pad, (*fields)[i], width);
    }
    return result;
}

std::string XmlEscape(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    // Reads the input and not the result, so the "&" of an entity just written is not escaped
    // again.
    for (char c : text) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '\'':
            result += "&apos;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            result += c;
            break;
        }
    }
    return result;
}

std::string XmlUnescape(std::string_view text)
{
    static constexpr struct {
        std::string_view entity;
        char character;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};

    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    // Replaced text is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& e : kEntities) {
                if (text.substr(i, e.entity.size()) == e.entity) {
                    result += e.character;
                    i += e.entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        // An "&" that starts none of the five entities, such as the one in "&#39;", is copied as
        // it is.
        if (!replaced)
            result += text[i++];
    }
    return result;
}
