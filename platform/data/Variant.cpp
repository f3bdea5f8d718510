/*
 * Converts a tagged value between its kinds and compares values of different kinds. Whole numbers,
 * Booleans and currency counts live in the integer payload, doubles and dates in the floating one,
 * and each conversion switches on the tag to pick the right one. Texts that must become numbers go
 * through readNumberText, which reports failure without raising, so the conversions can raise
 * castError with the wanted kind and equality can just answer false. Conversions to whole numbers
 * and currency counts share the half-to-even rounding near the end, which checks the range before
 * it casts.
 */
#include "platform/data/Variant.h"

#include "platform/SysUtils.h"
#include "platform/text/DateTime.h"
#include "platform/text/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

bool isBlankByte(char c)
{
    // The cast keeps bytes from 128 up from counting as blanks where char is signed; control bytes
    // do count.
    return static_cast<unsigned char>(c) <= ' ';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Checks the shape of a decimal number (sign, digits with at most one
// decimal mark, optional exponent) and reads it with "." as the mark.
bool readDecimal(std::string_view text, char decimalMark, double& value)
{
    // The number is rebuilt in the form std::from_chars accepts: with the mark ",", the text
    // "-1,5e3" becomes "-1.5e3" and reads as -1500. A leading "+" is dropped because from_chars
    // rejects it.
    std::string plain;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            plain += '-';
        ++i;
    }
    bool digits = false;
    while (i < text.size() && isDigit(text[i])) {
        plain += text[i++];
        digits = true;
    }
    if (i < text.size() && text[i] == decimalMark) {
        plain += '.';
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            plain += text[i++];
            digits = true;
        }
    }
    // A digit on either side of the mark is enough, so "5." and ".5" pass while a lone mark or
    // sign fails.
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        bool exponentDigits = false;
        while (i < text.size() && isDigit(text[i])) {
            plain += text[i++];
            exponentDigits = true;
        }
        if (!exponentDigits)
            return false;
    }
    if (i != text.size())
        return false;
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), parsed);
    // A well-formed number can still exceed what a double holds, such as 1e999; value is left
    // untouched on this and every other failure.
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlankByte(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlankByte(text.back()))
        text.remove_suffix(1);
    return text;
}

// "True"/"False" in any case, as the variant's Boolean texts.
std::optional<bool> readBooleanWord(std::string_view text)
{
    text = trimBlanks(text);
    if (SameText(text, "True"))
        return true;
    if (SameText(text, "False"))
        return false;
    return std::nullopt;
}

// A text read as a number: a float in the locale's form, a whole number
// (hexadecimal included), or a Boolean word (true is -1).
std::optional<double> readNumberText(std::string_view text)
{
    // The order matters for texts that more than one reader could take: the float form is tried
    // first, then the whole-number form, then the Boolean words.
    double value = 0.0;
    if (TryStrToFloat(text, value))
        return value;
    std::int32_t whole = 0;
    if (TryStrToInt(text, whole))
        return whole;
    if (const auto word = readBooleanWord(text))
        return *word ? -1.0 : 0.0;
    return std::nullopt;
}

std::string currencyText(std::int64_t count)
{
    const bool negative = count < 0;
    // Work on the magnitude as unsigned so the lowest count does not overflow.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    std::string text = negative ? "-" : "";
    text += std::to_string(magnitude / 10000);
    std::string fraction = std::to_string(magnitude % 10000);
    if (fraction != "0") {
        // Leading zeros are restored before trailing ones are cut: a count of 10050 leaves 50,
        // padded to "0050" and cut to "005", which gives 1.005 with "." as separator. The fraction
        // is not zero here, so the cutting stops at a digit.
        fraction.insert(0, 4 - fraction.size(), '0');
        while (fraction.back() == '0')
            fraction.pop_back();
        text += FormatSettings().DecimalSeparator;
        text += fraction;
    }
    return text;
}

} // namespace

const char* VarTypeName(VarType type)
{
    // The names are static literals, so the caller must not free them; a value outside the
    // enumerators gives "Unknown".
    switch (type) {
    case VarType::Empty:
        return "Empty";
    case VarType::Null:
        return "Null";
    case VarType::Smallint:
        return "Smallint";
    case VarType::Integer:
        return "Integer";
    case VarType::Double:
        return "Double";
    case VarType::Currency:
        return "Currency";
    case VarType::Date:
        return "Date";
    case VarType::Boolean:
        return "Boolean";
    case VarType::Byte:
        return "Byte";
    case VarType::String:
        return "String";
    }
    return "Unknown";
}

Variant Variant::Null()
{
    return Variant(VarType::Null, 0, 0.0);
}

Variant Variant::FromSmallint(std::int16_t value)
{
    // The tag is given explicitly, since the public int constructor would mark the value as
    // Integer.
    return Variant(VarType::Smallint, value, 0.0);
}

Variant Variant::FromInteger(std::int32_t value)
{
    return Variant(VarType::Integer, value, 0.0);
}

Variant Variant::FromDouble(double value)
{
    return Variant(VarType::Double, 0, value);
}

Variant Variant::FromCurrencyCount(std::int64_t count)
{
    return Variant(VarType::Currency, count, 0.0);
}

Variant Variant::FromDate(double dateTime)
{
    // Shares the floating payload with Double; the tag alone makes AsString write it as a date.
    return Variant(VarType::Date, 0, dateTime);
}

Variant Variant::FromBoolean(bool value)
{
    return Variant(value);
}

Variant Variant::FromByte(std::uint8_t value)
{
    return Variant(VarType::Byte, value, 0.0);
}

Variant Variant::FromString(std::string value)
{
    return Variant(std::move(value));
}

void Variant::castError(VarType wanted) const
{
    // Names both the held and the wanted kind. It never returns, which is why the conversions can
    // end with it instead of a return value.
    throw EVariantTypeCastError(std::string("No se puede convertir un valor de tipo (") + VarTypeName(type_) +
                                ") al tipo (" + VarTypeName(wanted) + ")");
}

std::int32_t Variant::AsInteger() const
{
    switch (type_) {
    case VarType::Empty:
        return 0;
    case VarType::Smallint:
    case VarType::Integer:
    case VarType::Byte:
        return static_cast<std::int32_t>(int_);
    case VarType::Boolean:
        return int_ != 0 ? -1 : 0;
    case VarType::Double:
    case VarType::Date:
        return RoundToInt32HalfEven(double_);
    case VarType::Currency:
        // The count is scaled back to the amount before rounding: 25000 is 2.5 and gives 2, while
        // 35000 is 3.5 and gives 4.
        return RoundToInt32HalfEven(static_cast<long double>(int_) / 10000.0L);
    case VarType::String: {
        std::int32_t whole = 0;
        // The whole-number reading goes first so that it needs no rounding; other texts go through
        // the wider reading, where "True" gives -1.
        if (TryStrToInt(string_, whole))
            return whole;
        if (const auto number = readNumberText(string_))
            return RoundToInt32HalfEven(*number);
        break;
    }
    case VarType::Null:
        break;
    }
    castError(VarType::Integer);
}

double Variant::AsDouble() const
{
    switch (type_) {
    case VarType::Empty:
        return 0.0;
    case VarType::Smallint:
    case VarType::Integer:
    case VarType::Byte:
        return static_cast<double>(int_);
    case VarType::Boolean:
        return int_ != 0 ? -1.0 : 0.0;
    case VarType::Double:
    case VarType::Date:
        return double_;
    case VarType::Currency:
        return static_cast<double>(int_) / 10000.0;
    case VarType::String:
        if (const auto number = readNumberText(string_))
            return *number;
        break;
    case VarType::Null:
        break;
    }
    castError(VarType::Double);
}

std::int64_t Variant::AsCurrencyCount() const
{
    switch (type_) {
    case VarType::Currency:
        return int_;
    case VarType::Smallint:
    case VarType::Integer:
    case VarType::Byte:
        // The product cannot overflow: the payload has at most 32 bits, and 2147483647 times 10000
        // fits easily in 64.
        return int_ * 10000;
    case VarType::Null:
        castError(VarType::Currency);
    default:
        // The remaining kinds pass through AsDouble, so Boolean true gives -10000. Its cast error
        // would name Double as the wanted kind, so it is raised again with Currency; a range error
        // passes through unchanged.
        try {
            return RoundToInt64HalfEven(static_cast<long double>(AsDouble()) * 10000.0L);
        } catch (const EVariantTypeCastError&) {
            castError(VarType::Currency);
        }
    }
}

double Variant::AsDate() const
{
    if (type_ == VarType::String) {
        // A text is tried as a date first and only then as a plain day number.
        TDateTime date = 0.0;
        if (TryStrToDate(string_, date))
            return date;
        if (const auto number = readNumberText(string_))
            return *number;
        castError(VarType::Date);
    }
    // Checked here so that the error names Date; AsDouble would name Double.
    if (type_ == VarType::Null)
        castError(VarType::Date);
    return AsDouble();
}

bool Variant::AsBoolean() const
{
    switch (type_) {
    case VarType::Empty:
        return false;
    case VarType::Double:
    case VarType::Date:
        return double_ != 0.0;
    case VarType::String:
        if (const auto number = readNumberText(string_))
            return *number != 0.0;
        break;
    case VarType::Null:
        break;
    default:
        // Covers the kinds kept in the integer payload. A currency is tested by its count, so even
        // 0.0001 is true.
        return int_ != 0;
    }
    castError(VarType::Boolean);
}

std::string Variant::AsString() const
{
    switch (type_) {
    case VarType::Empty:
        return {};
    case VarType::Smallint:
    case VarType::Integer:
    case VarType::Byte:
        return std::to_string(int_);
    case VarType::Boolean:
        return int_ != 0 ? "True" : "False";
    case VarType::Double:
        return FloatToStrGeneral(double_);
    case VarType::Date:
        return FormatDateTime("c", double_);
    case VarType::Currency:
        return currencyText(int_);
    case VarType::String:
        return string_;
    case VarType::Null:
        break;
    }
    castError(VarType::String);
}

bool operator==(const Variant& a, const Variant& b)
{
    // Null is settled first because AsDouble raises on it, and the comparison must not raise.
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    if (a.type_ == VarType::String && b.type_ == VarType::String)
        return a.string_ == b.string_;
    if (a.IsEmpty() || b.IsEmpty()) {
        const Variant& other = a.IsEmpty() ? b : a;
        if (other.IsEmpty())
            return true;
        // Only a text of length zero equals Empty; "0" does not, although the number 0 does.
        if (other.type_ == VarType::String)
            return other.string_.empty();
        return other.AsDouble() == 0.0;
    }
    // Counts are compared as integers because large ones can fall together once converted to
    // double.
    if (a.type_ == VarType::Currency && b.type_ == VarType::Currency)
        return a.int_ == b.int_;
    if (a.type_ == VarType::String || b.type_ == VarType::String) {
        const Variant& text = a.type_ == VarType::String ? a : b;
        const Variant& number = a.type_ == VarType::String ? b : a;
        const auto read = readNumberText(text.string_);
        // Boolean words count as -1 or 0 here, so the text "True" equals Boolean true but not the
        // integer 1.
        return read && *read == number.AsDouble();
    }
    return a.AsDouble() == b.AsDouble();
}

namespace {

long double roundHalfEven(long double value)
{
    // Rounding down keeps the fraction from 0 up to 1 for negative values too: -2.5 gives lower -3
    // and fraction 0.5, and as -3 is odd the result is -2. In the same way 2.5 gives 2 and 3.5
    // gives 4.
    const long double lower = std::floor(value);
    const long double fraction = value - lower;
    if (fraction > 0.5L)
        return lower + 1.0L;
    if (fraction < 0.5L)
        return lower;
    return std::fmod(lower, 2.0L) == 0.0L ? lower : lower + 1.0L;
}

[[noreturn]] void rangeError()
{
    throw ERangeError("Valor fuera de rango");
}

} // namespace

std::int32_t RoundToInt32HalfEven(long double value)
{
    // NaN would pass the range comparisons below, as they are false for it, and reach a cast with
    // undefined behaviour.
    if (!std::isfinite(value))
        rangeError();
    const long double rounded = roundHalfEven(value);
    // The range is tested after rounding: 2147483647.4 is accepted, while 2147483647.5 rounds up
    // to 2147483648 and raises.
    if (rounded < static_cast<long double>(std::numeric_limits<std::int32_t>::min()) ||
        rounded > static_cast<long double>(std::numeric_limits<std::int32_t>::max()))
        rangeError();
    return static_cast<std::int32_t>(rounded);
}

std::int64_t RoundToInt64HalfEven(long double value)
{
    if (!std::isfinite(value))
        rangeError();
    const long double rounded = roundHalfEven(value);
    // 2^63 is exact in long double; the range is [-2^63, 2^63).
    const long double limit = 9223372036854775808.0L;
    if (rounded < -limit || rounded >= limit)
        rangeError();
    return static_cast<std::int64_t>(rounded);
}

bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings)
{
    return readDecimal(trimBlanks(text), settings.DecimalSeparator, value);
}

bool TryValFloat(std::string_view text, double& value)
{
    // Only leading spaces are skipped; a trailing space or a leading tab makes the reading fail.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return readDecimal(text, '.', value);
}
