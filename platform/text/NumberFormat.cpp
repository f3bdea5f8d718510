/*
 * Turns numbers into text and whole-number text into integers. Both float formatters first reduce
 * the value to a Decimal, a digit string with an exponent, so that rounding and digit picking work
 * on decimal characters instead of binary fractions. FormatFloat reads its mask twice: analyse
 * counts the placeholders so that fitToMask can round the value and settle how many digits show,
 * then a second walk writes them among the literal text. The two walks must agree on quotes,
 * points and placeholders, or digits land in the wrong places.
 */
#include "platform/text/NumberFormat.h"

#include "platform/Exception.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Significant digits kept of a value: beyond them a double's binary tail
// would show (1.005 is 1.00499999999999989...).
constexpr int kPrecision = 15;

// A non-negative value as decimal digits: value = 0.<digits> * 10^exponent.
// Empty digits stand for zero.
struct Decimal {
    std::string digits;
    // Counts the digits before the point when positive: 1234.5 is 12345 with exponent 4, and 0.05
    // is 5 with exponent -1.
    int exponent = 0;
};

// Lets snprintf round to 15 significant digits and takes its text apart. 1.005 prints as
// 1.00500000000000e+00, which becomes digits 1005 with exponent 1. The magnitude must be finite,
// since the text of an infinity or NaN has no such form.
Decimal toDecimal(long double magnitude)
{
    Decimal d;
    if (magnitude == 0)
        return d;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", kPrecision - 1, magnitude);
    // "d.ddddde±xx"
    std::string text = buffer;
    std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.')
            d.digits += text[i];
    }
    d.exponent = std::atoi(text.c_str() + e + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Rounds to `places` digits after the point, halves away from zero.
void roundTo(Decimal& d, int places)
{
    // How many leading digits survive. For 9.996 at 2 places it is 1 + 2 = 3; a negative count
    // means the value lies below a tenth of the last place and rounds to zero.
    int keep = d.exponent + places;
    if (static_cast<int>(d.digits.size()) <= keep)
        return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // With keep at 0 this looks at the first digit, so 0.6 at 0 places still rounds up: the carry
    // below turns the empty digits into 1 with exponent 1.
    bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        // Carries through trailing nines. 9.996 keeps 999, which becomes 000, gets a 1 in front
        // and exponent 2, and is stripped to the digit 1, that is 10.
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exponent = 0;
}

// Positions count upwards to the left and go negative after the point: for 1234.5, position 0 is 4
// and position -1 is 5. Places outside the stored digits read as 0, which supplies both leading
// zeros and the stripped trailing ones.
char digitAt(const Decimal& d, int position) // position 0 = first digit of the point's left
{
    int index = d.exponent - 1 - position;
    if (index < 0 || index >= static_cast<int>(d.digits.size()))
        return '0';
    return d.digits[index];
}

bool isPlaceholder(char c)
{
    return c == '#' || c == '0';
}

// What a picture mask asks for.
struct MaskShape {
    int integerPlaces = 0;     // "#"/"0" before the point
    int minIntegerDigits = 0;  // from the first "0" before the point
    int fractionPlaces = 0;    // "#"/"0" after the point
    int minFractionDigits = 0; // up to the last "0" after the point
    bool thousands = false;
};

// The mask #,##0.0# gives 4 integer places, at least 1 integer digit, 2 fraction places and at
// least 1 fraction digit. A comma outside quotes turns grouping on wherever it stands.
MaskShape analyse(std::string_view mask)
{
    MaskShape shape;
    int firstZero = 0; // 1-based place of the first "0" before the point
    bool afterPoint = false;
    char quote = 0;
    for (char c : mask) {
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else if (c == ',') {
            shape.thousands = true;
        } else if (isPlaceholder(c)) {
            if (afterPoint) {
                ++shape.fractionPlaces;
                if (c == '0')
                    shape.minFractionDigits = shape.fractionPlaces;
            } else {
                ++shape.integerPlaces;
                if (c == '0' && firstZero == 0)
                    firstZero = shape.integerPlaces;
            }
        }
    }
    if (firstZero > 0)
        shape.minIntegerDigits = shape.integerPlaces - firstZero + 1;
    return shape;
}

std::string exponentText(int exponent)
{
    std::string text = "E";
    if (exponent < 0)
        text += '-';
    text += std::to_string(std::abs(exponent));
    return text;
}

} // namespace

std::string FloatToStrGeneral(long double value, const TFormatSettings& settings)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    Decimal d = toDecimal(std::fabs(value));
    if (d.digits.empty())
        return "0";
    std::string text = value < 0 ? "-" : "";
    const int pointPos = d.exponent; // digits before the point
    // Exponent form starts at 1E15, whose 16 places exceed the 15 digits kept, and below 0.00001,
    // whose exponent is exactly -4.
    if (pointPos > kPrecision || pointPos < -4) {
        text += d.digits[0];
        if (d.digits.size() > 1) {
            text += settings.DecimalSeparator;
            text += d.digits.substr(1);
        }
        return text + exponentText(pointPos - 1);
    }
    if (pointPos <= 0) {
        text += '0';
        text += settings.DecimalSeparator;
        text.append(static_cast<std::size_t>(-pointPos), '0');
        return text + d.digits;
    }
    for (int i = 0; i < pointPos; ++i)
        text += i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
    if (static_cast<int>(d.digits.size()) > pointPos) {
        text += settings.DecimalSeparator;
        text += d.digits.substr(pointPos);
    }
    return text;
}

namespace {

// A value rounded for a mask, and how many of its digits the mask shows.
struct MaskedValue {
    MaskShape shape;
    Decimal d;
    int integerDigits = 0;
    int fractionDigits = 0;
};

MaskedValue fitToMask(std::string_view mask, long double magnitude)
{
    MaskedValue v;
    v.shape = analyse(mask);
    v.d = toDecimal(magnitude);
    roundTo(v.d, v.shape.fractionPlaces);

    v.integerDigits = v.d.digits.empty() ? 0 : std::max(v.d.exponent, 0);
    v.integerDigits = std::max(v.integerDigits, v.shape.minIntegerDigits);
    v.fractionDigits = v.d.digits.empty() ? 0 : std::max(static_cast<int>(v.d.digits.size()) - v.d.exponent, 0);
    v.fractionDigits = std::max(std::min(v.fractionDigits, v.shape.fractionPlaces), v.shape.minFractionDigits);
    return v;
}

// The digits of the mask's integer placeholder number `seen` (from the left).
// Placeholder i stands for the digit at position places-1-i; the first one
// also takes every digit that has no place of its own.
void writeIntegerPlace(const MaskedValue& v, int seen, const TFormatSettings& settings, std::string& text)
{
    // A separator follows the digit at positions 3, 6, 9 and so on. Under #,##0 the value 1234567
    // has digits at positions 6 to 0: the first placeholder writes positions 6 to 3 and the other
    // three write the rest, with separators after the 1 and the 4.
    auto emitInteger = [&](int position) {
        text += digitAt(v.d, position);
        if (v.shape.thousands && position > 0 && position % 3 == 0)
            text += settings.ThousandSeparator;
    };
    int position = v.shape.integerPlaces - 1 - seen;
    if (seen == 0) {
        for (int p = v.integerDigits - 1; p > position; --p)
            emitInteger(p);
    }
    if (position < v.integerDigits)
        emitInteger(position);
}

} // namespace

std::string FormatFloat(std::string_view mask, long double value, const TFormatSettings& settings)
{
    if (mask.empty() || !std::isfinite(value) || std::fabs(value) >= 1e18L)
        return FloatToStrGeneral(value, settings);

    const MaskedValue v = fitToMask(mask, std::fabs(value));
    std::string text;
    // A value rounded to nothing loses its sign: -0.004 under 0.00 gives zero, not minus zero.
    if (value < 0 && !v.d.digits.empty())
        text += '-';

    int integerSeen = 0;
    int fractionSeen = 0;
    bool afterPoint = false;
    char quote = 0;
    for (char c : mask) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                text += c;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '.') {
            // Only the first point places the decimal separator; others are ignored.
            if (!afterPoint && v.fractionDigits > 0)
                text += settings.DecimalSeparator;
            afterPoint = true;
        } else if (c == ',') {
            // grouping is placed with the digits
        } else if (isPlaceholder(c) && !afterPoint) {
            writeIntegerPlace(v, integerSeen, settings, text);
            ++integerSeen;
        } else if (isPlaceholder(c)) {
            if (fractionSeen < v.fractionDigits)
                text += digitAt(v.d, -1 - fractionSeen);
            ++fractionSeen;
        } else {
            text += c;
        }
    }
    return text;
}

// The output is written only on success, so StrToIntDef and StrToInt test the result before they
// read their uninitialised variable.
bool TryStrToInt(std::string_view text, std::int32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return false;
    // The negative side reaches one further, to -2147483648. Hexadecimal obeys the same limit, so
    // $FFFFFFFF is refused rather than read as -1.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        magnitude = magnitude * base + digit;
        // Checked after each digit, which keeps the 64-bit product far from overflow however long
        // the text is.
        if (magnitude > limit)
            return false;
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue)
{
    std::int32_t value;
    return TryStrToInt(text, value) ? value : defaultValue;
}

std::int32_t StrToInt(std::string_view text)
{
    std::int32_t value;
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + std::string(text) + "' no es un valor entero válido");
    return value;
}
