/*
 * Keeps a yes/no value in one record byte and converts it to and from text, variants, data-set
 * fields and XML. storedValue does the reading for all conversions outwards, and SetValInt
 * normalises what is assigned to 0 or 1. FromXml and FieldToData enter through SetVal, so editors
 * hear of a real change. TBOOLEANX replaces only the shown text.
 */
#include "typedfields/uodat_boolean.h"

#include "base/cadenas.h"
#include "platform/SysUtils.h"

#include <array>
#include <string_view>

namespace {

// The texts an assignment takes as true, compared byte for byte.
constexpr std::array<std::string_view, 5> trueTexts = {"X", "Si", "S", "Yes", "T"};
// The XML texts read as true once upper-cased.
constexpr std::array<std::string_view, 4> trueXmlTexts = {"T", "TRUE", "1", "X"};

// The comparison is exact, so "si" does not match "Si"; a caller that wants to ignore case must
// convert the text first, as FromXml does.
template <std::size_t N> bool isOneOf(std::string_view text, const std::array<std::string_view, N>& list)
{
    for (std::string_view item : list) {
        if (text == item)
            return true;
    }
    return false;
}

} // namespace

// TBOOLEAN

std::unique_ptr<TBOOLEAN> TBOOLEAN::Create(const std::string& idName, std::uint32_t Options)
{
    return FieldMaker<TBOOLEAN>::Create(idName, 1, Options, 11);
}

std::unique_ptr<TBOOLEAN> TBOOLEAN::CreateFromReader(TReader& reader)
{
    return FieldMaker<TBOOLEAN>::FromReader(reader);
}

bool TBOOLEAN::storedValue() const
{
    // An unbound field, or one with Size below 1, reads as false.
    return holds(1) && Data[0] != 0;
}

std::unique_ptr<TODAT> TBOOLEAN::Clone()
{
    return TBOOLEAN::Create(idName, Options);
}

bool TBOOLEAN::BlankInt()
{
    // The value stays as it is, and false keeps Blank from announcing a change.
    if ((Options & opNoBlank) != 0)
        return false;
    // Read before the write below, which would otherwise make the answer false in every case.
    const bool changed = storedValue();
    SetValInt(Variant(false));
    return changed;
}

void TBOOLEAN::Blank()
{
    if (BlankInt())
        Changed();
}

bool TBOOLEAN::IsBlank()
{
    // False and blank are the same state here, so an unbound field is blank too.
    return !storedValue();
}

std::string TBOOLEAN::GTex()
{
    return storedValue() ? "Si" : "No";
}

bool TBOOLEAN::SetValInt(const Variant& value)
{
    bool flag = false;
    // Text never reaches AsBoolean: "True" is not in the list and stores false, although FromXml
    // accepts it. Null keeps the initial false.
    if (value.Type() == VarType::String)
        flag = isOneOf(value.RawString(), trueTexts);
    else if (!value.IsNull())
        flag = value.AsBoolean();
    if (!holds(1)) {
        Modified = false;
        return false;
    }
    const std::uint8_t byte = flag ? 1 : 0;
    // A byte other than 0 or 1 copied in from a buffer is a change too.
    const bool changed = Data[0] != byte;
    if (changed)
        Data[0] = byte;
    // Modified reflects the last assignment only, so storing the same value again clears it.
    // Assigning true over a byte of 7 writes 1 and counts as changed, although both read as true.
    Modified = changed;
    return changed;
}

Variant TBOOLEAN::GetVal()
{
    return Variant::FromBoolean(storedValue());
}

void TBOOLEAN::DataToField()
{
    if (Field == nullptr || Field->ReadOnly() || (Options & opNoWriteField) != 0)
        return;
    if (dynamic_cast<TStringField*>(Field) != nullptr)
        Field->SetAsString(storedValue() ? "T" : "F");
    else
        Field->SetValue(Variant::FromBoolean(storedValue()));
}

void TBOOLEAN::FieldToData()
{
    if (Field != nullptr)
        SetVal(Variant::FromBoolean(Field->AsBoolean()));
}

std::string TBOOLEAN::ToXml()
{
    return XmlTag(storedValue() ? "T" : "F");
}

void TBOOLEAN::FromXml(const std::string& text)
{
    // "true" becomes "TRUE" and matches; "Si" becomes "SI", which is not in this list, so it reads
    // as false.
    SetVal(Variant::FromBoolean(isOneOf(UpperCase(text), trueXmlTexts)));
}

std::string TBOOLEAN::ToEsquemaXML()
{
    // The one-character limit and the default F fit the T or F that ToXml writes. Comentario is
    // free text, so it is escaped before going into the attribute.
    return "<xs:element name=\"" + idName + "\" msdata:Caption=\"" + XmlEscape(Comentario) +
           "\" default=\"F\">\r\n"
           "<xs:simpleType>\r\n"
           "<xs:restriction base=\"xs:string\">\r\n"
           "<xs:maxLength value=\"1\" />\r\n"
           "</xs:restriction>\r\n"
           "</xs:simpleType>\r\n"
           "</xs:element>";
}

// TBOOLEANX

std::unique_ptr<TBOOLEANX> TBOOLEANX::Create(const std::string& idName, std::uint32_t Options)
{
    return FieldMaker<TBOOLEANX>::Create(idName, 1, Options, 11);
}

std::unique_ptr<TBOOLEANX> TBOOLEANX::CreateFromReader(TReader& reader)
{
    return FieldMaker<TBOOLEANX>::FromReader(reader);
}

std::string TBOOLEANX::GTex()
{
    // False gives one blank and not an empty text, so both states are one character wide.
    return storedValue() ? "X" : " ";
}

std::unique_ptr<TitemAbstract> LoadBOOLEAN(TReader& reader)
{
    return TBOOLEAN::CreateFromReader(reader);
}

std::unique_ptr<TitemAbstract> LoadBOOLEANX(TReader& reader)
{
    return TBOOLEANX::CreateFromReader(reader);
}
