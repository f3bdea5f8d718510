/*
 * Stores floating-point numbers as little-endian doubles in the record and shows them through a
 * numeric mask, building on TINTEGER for bounds, options and display. Assignments end in
 * assignDouble, which compares, stores and sets Modified; TDoubleF takes the rounding route there
 * through SetValRounded, TDouble the direct one. The display mask is made from the integer mask
 * and the number of decimals, and the edit mask is derived from it when edit text is asked for.
 * XML uses neither mask, only decimales and a fixed decimal point.
 */
#include "typedfields/uodat_double.h"

#include "base/aplicacion.h"
#include "base/cadenas.h"
#include "platform/ByteOrder.h"
#include "platform/text/NumberFormat.h"

#include <algorithm>

namespace {

// More decimals than this are never shown; the cap keeps a corrupt count
// from building a mask of thousands of millions of characters.
constexpr std::int32_t maxMaskDecimals = 255;

} // namespace

std::string RepeatedMaskChar(char ch, std::int32_t count)
{
    // A negative count gives an empty string and 300 gives 255 characters. Clamping before the
    // cast matters, since a negative count cast to size_t would be enormous.
    return std::string(static_cast<std::size_t>(std::clamp(count, 0, maxMaskDecimals)), ch);
}

// TDouble

std::unique_ptr<TDouble> TDouble::Create(const std::string& idName, double minimo, double maximo,
                                         std::int32_t decimales, std::uint32_t Options, const std::string& Comentario)
{
    return FieldMaker<TDouble>::Create(idName, minimo, maximo, decimales, Options, Comentario);
}

std::unique_ptr<TDouble> TDouble::Create(const std::string& idName, const std::string& Mascara, double minimo,
                                         double maximo, std::int32_t decimales, std::uint32_t Options)
{
    return FieldMaker<TDouble>::Create(idName, Mascara, minimo, maximo, decimales, Options);
}

std::unique_ptr<TDouble> TDouble::CreateFromReader(TReader& reader)
{
    return FieldMaker<TDouble>::FromReader(reader);
}

void TDouble::InitCreate(const std::string& idName, double minimo_, double maximo_, std::int32_t decimales_,
                         std::uint32_t Options, const std::string& Comentario_)
{
    // The empty mask asks for the default one. The caption is set afterwards, as the other
    // InitCreate does not take one.
    InitCreate(idName, std::string(), minimo_, maximo_, decimales_, Options);
    Comentario = Comentario_;
}

void TDouble::InitCreate(const std::string& idName, const std::string& Mascara, double minimo_, double maximo_,
                         std::int32_t decimales_, std::uint32_t Options)
{
    // Set first, so that the default mask built while constructing has them.
    decimales = decimales_;
    TINTEGER::InitCreate(idName, Mascara, minimo_, maximo_, Options);
    // Set after TINTEGER::InitCreate so that these values stand. Storage code 5 is the one
    // TODAT::GetVal reads as an 8-byte double.
    Size = 8;
    VarTipo = 5;
}

void TDouble::InitFromReader(TReader& reader)
{
    TINTEGER::InitFromReader(reader);
    // decimales comes last because store writes it last; the two methods must change together.
    decimales = reader.ReadInteger();
}

void TDouble::store(TWriter& writer)
{
    TINTEGER::store(writer);
    writer.WriteInteger(decimales);
}

std::unique_ptr<TODAT> TDouble::Clone()
{
    // Passes the current display mask, so a mask set after creation is carried over to the copy.
    return TDouble::Create(idName, FMascara, minimo, maximo, decimales, Options);
}

// Zero counts as blank and gives an empty text unless opShowBlank is set. Otherwise the edit mask
// is brought up to date first, since FormatFloatRight uses it.
std::string TDouble::editText(const std::string& displayMask)
{
    const double value = GetVal().AsDouble();
    if (value == 0.0 && (Options & opShowBlank) == 0)
        return {};
    BuildEditMascara(displayMask);
    return FormatFloatRight(EditMascara, value);
}

std::string TDouble::GTexEdit()
{
    return editText(FMascara);
}

// SetMascara asks this virtual method, while ToXml and SetValRounded read the member directly. An
// override would change the default mask but not the rounding or the XML text.
std::int32_t TDouble::Getdecimales()
{
    return decimales;
}

// The two arguments differ only for rounded assignments. With 2 decimals, 1.234 is compared but
// 1.23 is stored, so assigning 1.234 again counts as another change, while assigning 1.23 does
// not. NaN is unequal to everything and so is stored and reported as a change each time.
bool TDouble::assignDouble(double compared, double stored)
{
    if (!holds(8)) {
        Modified = false;
        return false;
    }
    const bool changed = compared != LoadLittleEndian<double>(Data);
    if (changed)
        StoreLittleEndian(Data, stored);
    Modified = changed;
    return changed;
}

bool TDouble::SetValInt(const Variant& value)
{
    // A variant that does not convert raises here with the field untouched; SetValRounded turns
    // the same failure into 0.
    const double number = value.IsNull() ? 0.0 : value.AsDouble();
    return assignDouble(number, number);
}

bool TDouble::SetValRounded(const Variant& value)
{
    double number = 0.0;
    try {
        number = value.IsNull() ? 0.0 : value.AsDouble();
    } catch (const Exception&) {
        number = 0.0;
    }
    const auto rounded = static_cast<double>(RoundDecimals(static_cast<std::uint16_t>(decimales), number));
    return assignDouble(number, rounded);
}

Variant TDouble::GetVal()
{
    // An unbound or too short field reads as 0, which is also the blank value.
    return Variant::FromDouble(holds(8) ? LoadLittleEndian<double>(Data) : 0.0);
}

void TDouble::SetMascara(const std::string& mask)
{
    if (!mask.empty()) {
        TODAT::SetMascara(mask); // NOLINT(bugprone-parent-virtual-call): the double builds its own mask
        return;
    }
    // With 2 decimals the integer mask gains ".##"; with 0 or fewer it stays as it is, without a
    // point.
    std::string built = integerMask();
    const std::int32_t places = Getdecimales();
    if (places > 0)
        built += "." + RepeatedMaskChar('#', places);
    TODAT::SetMascara(built); // NOLINT(bugprone-parent-virtual-call): as above
}

void TDouble::BuildEditMascara(const std::string& mask)
{
    // Spares the rebuild on repeated calls for one mask; the derived mask normally has the same
    // length as its source.
    if (!EditMascara.empty() && EditMascara.size() == mask.size())
        return;
    const std::size_t point = mask.find('.');
    // Without a point there are no decimals to make required, so the mask serves as it is.
    if (point == std::string::npos) {
        EditMascara = mask;
        return;
    }
    // The digit before the point and every decimal become required digits.
    std::string decimalsPart = mask.substr(point);
    std::replace(decimalsPart.begin(), decimalsPart.end(), '#', '0');
    // Example: "#,##0.##" has its point at 5, so "#,##" + "0" + ".00" gives "#,##0.00", equally
    // long. A mask starting with the point has no digit to replace: ".##" becomes "0.00", one
    // character longer, and is rebuilt on each call.
    EditMascara = (point >= 1 ? mask.substr(0, point - 1) : std::string()) + "0" + decimalsPart;
}

std::string TDouble::ToXml()
{
    // The zeros force every decimal to appear: with 2 decimals 12.5 is written as 12.50 and a
    // blank field as 0.00. A count of 0 or less drops the point as well.
    const std::string format = decimales <= 0 ? "0" : "0." + RepeatedMaskChar('0', decimales);
    // A copy of the settings with a point: the process-wide settings are
    // never changed, so nothing has to be put back.
    TFormatSettings settings = FormatSettings();
    settings.DecimalSeparator = '.';
    return XmlTag(FormatFloat(format, GetVal().AsDouble(), settings));
}

void TDouble::FromXml(const std::string& text)
{
    double number = 0.0;
    // Only a successful assignment returns from inside the try; an unreadable text and a failed
    // SetVal both fall through to Blank.
    if (TryValFloat(text, number)) {
        try {
            SetVal(Variant::FromDouble(number));
            return;
        } catch (const std::exception&) {
            // Any failure of the assignment blanks the field, as a bad text does.
        }
    }
    Blank();
}

std::string TDouble::ToEsquemaXML()
{
    // The caption is free text and goes into an attribute, hence the escaping.
    return "<xs:element name=\"" + idName + "\" msdata:Caption=\"" + XmlEscape(Comentario) +
           "\" type=\"xs:double\" default=\"0\" minOccurs=\"0\" />";
}

// TDoubleF

std::unique_ptr<TDoubleF> TDoubleF::Create(const std::string& idName, double minimo, double maximo,
                                           std::int32_t decimales, std::uint32_t Options, const std::string& Comentario)
{
    return FieldMaker<TDoubleF>::Create(idName, minimo, maximo, decimales, Options, Comentario);
}

std::unique_ptr<TDoubleF> TDoubleF::Create(const std::string& idName, const std::string& Mascara, double minimo,
                                           double maximo, std::int32_t decimales, std::uint32_t Options)
{
    return FieldMaker<TDoubleF>::Create(idName, Mascara, minimo, maximo, decimales, Options);
}

std::unique_ptr<TDoubleF> TDoubleF::CreateFromReader(TReader& reader)
{
    return FieldMaker<TDoubleF>::FromReader(reader);
}

bool TDoubleF::SetValInt(const Variant& value)
{
    // The override that sets this class apart from TDouble: null or an unconvertible value counts
    // as 0, and the rest is rounded before it is stored.
    return SetValRounded(value);
}

std::unique_ptr<TitemAbstract> LoadDouble(TReader& reader)
{
    // The new field belongs to the caller and is returned as its base type.
    return TDouble::CreateFromReader(reader);
}

std::unique_ptr<TitemAbstract> LoadDoubleF(TReader& reader)
{
    return TDoubleF::CreateFromReader(reader);
}
