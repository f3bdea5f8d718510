/*
 * Whole-number record fields kept little-endian in the bytes at Data, with their display text,
 * blanking and XML forms. Values enter through SetValInt, which converts, compares with the stored
 * bytes and writes on a difference, and leave through GetVal. The display text, blank test and XML
 * output are built on GetVal, so TInt64 gets them by overriding those two and the creation step.
 * TINTEGERCMBX changes behaviour through blankValue. Creation goes through FieldMaker to
 * InitCreate, where the bounds must be in place before the mask is derived from them.
 */
#include "typedfields/uodat_integer.h"

#include "base/cadenas.h"
#include "platform/ByteOrder.h"
#include "platform/text/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace {

// A double has at most 309 digits before its point; bounds beyond (or not
// numbers at all) must not make the mask's length overflow.
constexpr double maxDigits = 309.0;

// Clamps before the cast, since casting an out-of-range double to int is undefined: 3.18 gives 3
// and an infinite logarithm gives 309.
int truncatedDigits(double value)
{
    // NaN compares false with both limits, so the clamp below would hand it on to the cast.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::trunc(std::clamp(value, -maxDigits, maxDigits)));
}

// Float to a signed 64-bit integer toward zero; ERangeError outside.
std::int64_t truncToInt64(double value)
{
    const double whole = std::trunc(value);
    // 2^63 is exact in a double; the range is [-2^63, 2^63).
    constexpr double limit = 9223372036854775808.0;
    // Tested before the cast, which is undefined for a value the type cannot hold. NaN and the
    // infinities survive trunc and fail the finite test; -2^63 passes while 2^63 is refused.
    if (!std::isfinite(whole) || whole < -limit || whole >= limit)
        throw ERangeError("Valor fuera de rango");
    return static_cast<std::int64_t>(whole);
}

} // namespace

// TINTEGER

std::unique_ptr<TINTEGER> TINTEGER::Create(const std::string& idName, double minimo, double maximo,
                                           std::uint32_t Options)
{
    return Create(idName, std::string(), minimo, maximo, Options);
}

std::unique_ptr<TINTEGER> TINTEGER::Create(const std::string& idName, const std::string& Mascara, double minimo,
                                           double maximo, std::uint32_t Options)
{
    return FieldMaker<TINTEGER>::Create(idName, Mascara, minimo, maximo, Options);
}

std::unique_ptr<TINTEGER> TINTEGER::CreateFromReader(TReader& reader)
{
    return FieldMaker<TINTEGER>::FromReader(reader);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the system's signature
void TINTEGER::InitCreate(const std::string& idName, const std::string& Mascara, double minimo_, double maximo_,
                          std::uint32_t Options)
{
    TODAT::InitCreate(idName, 4, Options, 3);
    minimo = minimo_;
    maximo = maximo_;
    // Last, because an empty Mascara makes SetMascara call integerMask, which reads both bounds;
    // any earlier it would size the mask for 0 and 0.
    SetMascara(Mascara);
}

void TINTEGER::InitFromReader(TReader& reader)
{
    TODAT::InitFromReader(reader);
    // The bounds follow the TODAT part in the order store writes them; a change on one side has to
    // be made on the other.
    minimo = static_cast<double>(reader.ReadFloat());
    maximo = static_cast<double>(reader.ReadFloat());
}

void TINTEGER::store(TWriter& writer)
{
    TODAT::store(writer);
    writer.WriteFloat(minimo);
    writer.WriteFloat(maximo);
}

std::unique_ptr<TODAT> TINTEGER::Clone()
{
    // A field read with an empty mask yields a copy with the default mask, because Create passes
    // the empty text on to SetMascara.
    return TINTEGER::Create(idName, FMascara, minimo, maximo, Options);
}

std::string TINTEGER::integerMask() const
{
    int digits = 1;
    // log10 needs a positive argument, so a maximo of 0 or less leaves one digit. A maximo of 1500
    // gives trunc(3.18) + 1 = 4 digits.
    if (maximo > 0)
        digits = truncatedDigits(std::log10(maximo)) + 1;
    int minimoDigits = 1;
    // The logarithm takes the bound without its sign: -999 gives trunc(2.9996 + 1) = 3, and the
    // minus sign then makes it 4.
    if (minimo != 0)
        minimoDigits = truncatedDigits(std::log10(std::fabs(minimo)) + 1);
    if (minimo < 0)
        ++minimoDigits; // room for the minus sign
    digits = std::max(digits, minimoDigits);
    std::string mask;
    // Four digits give "###,#" here, which the reversal turns into "#,###". The first digit gets
    // no comma, so the finished mask cannot end in one.
    for (int i = 0; i < digits; ++i) {
        if (i > 0 && i % 3 == 0)
            mask += ',';
        mask += '#';
    }
    // Built from the right end, where the groups of three close.
    std::reverse(mask.begin(), mask.end());
    return mask;
}

std::string TINTEGER::maskedText(const std::string& mask, double value, double blank) const
{
    if (value == blank && (Options & opShowBlank) == 0)
        return {};
    return FormatFloatRight(mask, value);
}

void TINTEGER::SetMascara(const std::string& mask)
{
    TODAT::SetMascara(mask.empty() ? integerMask() : mask);
}

bool TINTEGER::BlankInt()
{
    // With opNoBlank the value stays and no change is reported, so Blank does not call Changed
    // either.
    if ((Options & opNoBlank) != 0)
        return false;
    const double blank = blankValue();
    // Compared before the write, as SetValInt replaces the old value.
    const bool changed = GetVal().AsDouble() != blank;
    SetValInt(Variant::FromInteger(blankValue()));
    return changed;
}

void TINTEGER::Blank()
{
    if (BlankInt())
        Changed();
}

bool TINTEGER::IsBlank()
{
    return GetVal().AsDouble() == blankValue();
}

std::string TINTEGER::GTex()
{
    return maskedText(GetMascara(), GetVal().AsDouble(), blankValue());
}

std::string TINTEGER::GTexMask(const std::string& mask)
{
    // In a TINTEGERCMBX this differs from GTex: a stored -1 is formatted as a number, and a stored
    // 0 gives the empty text unless opShowBlank is set.
    return maskedText(mask, GetVal().AsDouble(), 0);
}

bool TINTEGER::SetValInt(const Variant& value)
{
    const std::int32_t number = value.IsNull() ? blankValue() : value.AsInteger();
    if (!holds(4)) {
        Modified = false;
        return false;
    }
    const bool changed = number != LoadLittleEndian<std::int32_t>(Data);
    if (changed)
        StoreLittleEndian(Data, number);
    // Modified tells about this assignment alone: putting 5 over a stored 5 turns it off again.
    Modified = changed;
    return changed;
}

Variant TINTEGER::GetVal()
{
    return Variant::FromInteger(holds(4) ? LoadLittleEndian<std::int32_t>(Data) : 0);
}

std::string TINTEGER::ToXml()
{
    return XmlTag(GetVal().AsString());
}

void TINTEGER::FromXml(const std::string& text)
{
    std::int32_t number = 0;
    // Blank respects opNoBlank, so with that option an unreadable text leaves the field as it was.
    if (!TryStrToInt(text, number)) {
        Blank();
        return;
    }
    SetVal(Variant::FromInteger(number));
}

std::string TINTEGER::ToEsquemaXML()
{
    return "<xs:element name=\"" + idName + "\" msdata:Caption=\"" + XmlEscape(Comentario) +
           "\" type=\"xs:int\" default=\"0\" minOccurs=\"0\" />";
}

// TINTEGERCMBX

std::unique_ptr<TINTEGERCMBX> TINTEGERCMBX::Create(const std::string& idName, double minimo, double maximo,
                                                   std::uint32_t Options)
{
    return Create(idName, std::string(), minimo, maximo, Options);
}

std::unique_ptr<TINTEGERCMBX> TINTEGERCMBX::Create(const std::string& idName, const std::string& Mascara, double minimo,
                                                   double maximo, std::uint32_t Options)
{
    return FieldMaker<TINTEGERCMBX>::Create(idName, Mascara, minimo, maximo, Options);
}

std::unique_ptr<TINTEGERCMBX> TINTEGERCMBX::CreateFromReader(TReader& reader)
{
    return FieldMaker<TINTEGERCMBX>::FromReader(reader);
}

// TInt64

std::unique_ptr<TInt64> TInt64::Create(const std::string& idName, double minimo, double maximo, std::uint32_t Options)
{
    return Create(idName, std::string(), minimo, maximo, Options);
}

std::unique_ptr<TInt64> TInt64::Create(const std::string& idName, const std::string& Mascara, double minimo,
                                       double maximo, std::uint32_t Options)
{
    return FieldMaker<TInt64>::Create(idName, Mascara, minimo, maximo, Options);
}

// Runs the inherited InitFromReader, not InitCreate, so Size and VarTipo are not forced to the
// 64-bit values here.
std::unique_ptr<TInt64> TInt64::CreateFromReader(TReader& reader)
{
    return FieldMaker<TInt64>::FromReader(reader);
}

void TInt64::InitCreate(const std::string& idName, const std::string& Mascara, double minimo, double maximo,
                        std::uint32_t Options)
{
    TINTEGER::InitCreate(idName, Mascara, minimo, maximo, Options);
    // Set after the base step, which lays the field out as a 4-byte integer.
    Size = 8;
    VarTipo = vtInt64;
}

bool TInt64::SetValInt(const Variant& value)
{
    // Converted before the storage test, so an out-of-range value throws ERangeError even when the
    // field has no storage. A value of -2.7 is taken as -2.
    const std::int64_t number = truncToInt64(value.IsNull() ? 0.0 : value.AsDouble());
    if (!holds(8)) {
        Modified = false;
        return false;
    }
    const bool changed = number != LoadLittleEndian<std::int64_t>(Data);
    if (changed)
        StoreLittleEndian(Data, number);
    Modified = changed;
    return changed;
}

Variant TInt64::GetVal()
{
    return Variant::FromDouble(holds(8) ? static_cast<double>(LoadLittleEndian<std::int64_t>(Data)) : 0.0);
}

// Loader that RegisterTypedFieldClasses pairs with the class information; the caller owns the new
// field.
std::unique_ptr<TitemAbstract> LoadINTEGER(TReader& reader)
{
    return TINTEGER::CreateFromReader(reader);
}

std::unique_ptr<TitemAbstract> LoadINTEGERCMBX(TReader& reader)
{
    return TINTEGERCMBX::CreateFromReader(reader);
}

std::unique_ptr<TitemAbstract> LoadInt64(TReader& reader)
{
    return TInt64::CreateFromReader(reader);
}
