#pragma once

#include "platform/Exception.h"
#include "platform/text/FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

// A variant that cannot take the wanted kind (Null, or a text that does not
// read as a number, a Boolean or a date).
GD_DECLARE_EXCEPTION(EVariantTypeCastError, EConvertError)
// A number outside the range of the wanted kind (a 32-bit integer, a
// currency, a single).
GD_DECLARE_EXCEPTION(ERangeError, Exception)
// An invalid floating-point operation (a comparison with a value that is not
// a number).
GD_DECLARE_EXCEPTION(EInvalidOp, Exception)

// The kinds of value a Variant holds; the numbers are the platform's type
// codes, which the typed fields also use as storage codes.
enum class VarType : std::uint16_t {
    Empty = 0,
    Null = 1,
    Smallint = 2,
    Integer = 3,
    Double = 5,
    Currency = 6,
    Date = 7,
    Boolean = 11,
    Byte = 17,
    String = 256,
};

// Text of a kind as error messages show it ("Null", "Integer", ...).
const char* VarTypeName(VarType type);

// Tagged value: Empty, Null, small integer, integer, double, currency (a
// 64-bit count of ten-thousandths), date (days since 1899-12-30), Boolean,
// byte or 8-bit string. Conversions raise EVariantTypeCastError for Null and
// for unreadable texts, ERangeError for numbers out of range; texts are read
// and written with the process-wide FormatSettings().
class Variant {
public:
    // Empty.
    Variant() = default;
    Variant(int value) : type_(VarType::Integer), int_(value) {}
    Variant(double value) : type_(VarType::Double), double_(value) {}
    Variant(bool value) : type_(VarType::Boolean), int_(value ? 1 : 0) {}
    Variant(const char* value) : type_(VarType::String), string_(value) {}
    Variant(std::string value) : type_(VarType::String), string_(std::move(value)) {}
    Variant(std::string_view value) : type_(VarType::String), string_(value) {}

    static Variant Null();
    static Variant FromSmallint(std::int16_t value);
    static Variant FromInteger(std::int32_t value);
    static Variant FromDouble(double value);
    // count is the amount times 10000.
    static Variant FromCurrencyCount(std::int64_t count);
    static Variant FromDate(double dateTime);
    static Variant FromBoolean(bool value);
    static Variant FromByte(std::uint8_t value);
    static Variant FromString(std::string value);

    VarType Type() const { return type_; }
    bool IsEmpty() const { return type_ == VarType::Empty; }
    bool IsNull() const { return type_ == VarType::Null; }

    // Float to integer rounds half to even; outside the signed 32-bit range
    // raises ERangeError. A Boolean gives -1 for true.
    std::int32_t AsInteger() const;
    double AsDouble() const;
    // The amount times 10000, rounded half to even.
    std::int64_t AsCurrencyCount() const;
    double AsDate() const;
    bool AsBoolean() const;
    // Numbers in the general format with the locale's decimal separator,
    // dates as the "c" format gives them, Booleans "True"/"False".
    std::string AsString() const;

    // The raw payload without conversion, for code that has checked Type().
    std::int64_t RawInteger() const { return int_; }
    double RawDouble() const { return double_; }
    const std::string& RawString() const { return string_; }

    // Null equals only Null; two texts compare byte for byte; a text and a
    // number compare as numbers when the text reads as one (otherwise they
    // differ); Empty equals Empty, 0, false and the empty text. Never raises.
    friend bool operator==(const Variant& a, const Variant& b);
    friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

private:
    Variant(VarType type, std::int64_t i, double d) : type_(type), int_(i), double_(d) {}
    [[noreturn]] void castError(VarType wanted) const;

    VarType type_ = VarType::Empty;
    std::int64_t int_ = 0; // Smallint, Integer, Currency count, Boolean (0/1), Byte
    double double_ = 0.0;  // Double, Date
    std::string string_;   // String
};

// Float to a signed 32-bit integer, halves to the even neighbour; ERangeError
// outside the range (NaN and infinities included).
std::int32_t RoundToInt32HalfEven(long double value);
// Float to a 64-bit count, halves to the even neighbour; ERangeError outside.
std::int64_t RoundToInt64HalfEven(long double value);

// Reads a floating-point text with the settings' decimal separator: optional
// blanks around, sign, digits with at most one separator, optional exponent.
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings = FormatSettings());
// Reads a floating-point text the way the language's Val does, whatever the
// locale: leading blanks, optional sign, digits, optional "." and digits,
// optional exponent "E"/"e" with sign and at least one digit; nothing else.
bool TryValFloat(std::string_view text, double& value);
