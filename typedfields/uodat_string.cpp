/*
 * Text fields over fixed storage in two layouts: TCadena keeps a length byte followed by the
 * characters, TLongString keeps characters ended by a zero byte. Both take one byte more than Len,
 * which is why Size - 1 gives Len back in Clone and in the schema. Reading goes through each
 * class's storedText, which stays within byteCount and gives an empty text when there is no
 * storage. SetValInt cuts the text to what fits and compares with storedText to report a change.
 */
#include "typedfields/uodat_string.h"

#include "base/cadenas.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A short string holds at most 255 characters.
constexpr std::size_t shortStringMax = 255;

// Len + 1 without overflowing the width.
std::int32_t sizeForLen(std::int32_t len)
{
    // The extra byte is the length byte or the zero end: Len 20 gives 21. Adding in 64 bits lets
    // the largest Len stop at the 32-bit maximum instead of overflowing.
    const std::int64_t size = static_cast<std::int64_t>(len) + 1;
    return static_cast<std::int32_t>(std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
}

std::string textOf(const Variant& value)
{
    return value.IsNull() ? std::string() : value.AsString();
}

} // namespace

// Here len counts characters without the extra storage byte, so the callers pass Size - 1.
std::string StringSchemaXml(const std::string& idName, const std::string& comentario, std::int32_t len)
{
    return "<xs:element name=\"" + idName + "\" msdata:Caption=\"" + XmlEscape(comentario) +
           "\" default=\"\">\r\n"
           "  <xs:simpleType>\r\n"
           "    <xs:restriction base=\"xs:string\">\r\n"
           "      <xs:maxLength value=\"" +
           std::to_string(len) +
           "\" />\r\n"
           "    </xs:restriction>\r\n"
           "  </xs:simpleType>\r\n"
           "</xs:element>";
}

// TCadena

std::unique_ptr<TCadena> TCadena::Create(const std::string& idName, std::int32_t Len, std::uint32_t Options)
{
    return FieldMaker<TCadena>::Create(idName, Len, Options);
}

std::unique_ptr<TCadena> TCadena::CreateFromReader(TReader& reader)
{
    return FieldMaker<TCadena>::FromReader(reader);
}

void TCadena::InitCreate(const std::string& idName, std::int32_t Len, std::uint32_t Options)
{
    TODAT::InitCreate(idName, sizeForLen(Len), Options, 256);
}

std::string TCadena::storedText() const
{
    if (!holds(1))
        return {};
    // The length byte is data and may claim more than the field has: with 11 bytes of storage, a
    // length byte of 200 reads 10 characters.
    const std::size_t length = std::min<std::size_t>(Data[0], byteCount() - 1);
    return std::string(reinterpret_cast<const char*>(Data + 1), length);
}

std::unique_ptr<TODAT> TCadena::Clone()
{
    // Create adds the extra byte again, so Size 11 passes Len 10 and the copy gets Size 11. The
    // current text is not handed over.
    return TCadena::Create(idName, Size - 1, Options);
}

bool TCadena::BlankInt()
{
    if ((Options & opNoBlank) != 0)
        return false;
    const bool changed = !storedText().empty();
    SetValInt(Variant(std::string()));
    Modified = changed;
    return changed;
}

void TCadena::Blank()
{
    if (BlankInt())
        Changed();
}

bool TCadena::IsBlank()
{
    return storedText().empty();
}

std::string TCadena::GTex()
{
    return storedText();
}

bool TCadena::SetValInt(const Variant& value)
{
    std::string text = textOf(value);
    // One length byte cannot count beyond 255, so the rest is dropped before the comparison.
    if (text.size() > shortStringMax)
        text.resize(shortStringMax);
    // An unbound field, or one too narrow for its length byte, takes nothing.
    if (!holds(1)) {
        Modified = false;
        return false;
    }
    // Compared before the cut to Len, so a longer text always counts.
    const bool changed = text != storedText();
    // With Len 5, "abcdefg" is stored as "abcde", and assigning "abcdefg" again is once more a
    // change.
    if (changed) {
        const std::size_t length = std::min({text.size(), byteCount() - 1, shortStringMax});
        Data[0] = static_cast<std::uint8_t>(length);
        // Bytes past the new length keep their old content; the length byte keeps storedText from
        // reading them.
        if (length != 0)
            std::memcpy(Data + 1, text.data(), length);
    }
    Modified = changed;
    return changed;
}

Variant TCadena::GetVal()
{
    return Variant::FromString(storedText());
}

std::string TCadena::ToXml()
{
    // A blank field writes no tag, whereas TLongString calls XmlTag even for an empty text.
    if (IsBlank())
        return {};
    return XmlTag(XmlEscape(storedText()));
}

void TCadena::FromXml(const std::string& text)
{
    SetVal(Variant(XmlUnescape(text)));
}

std::string TCadena::ToEsquemaXML()
{
    return StringSchemaXml(idName, Comentario, Size - 1);
}

// TLongString

std::unique_ptr<TLongString> TLongString::Create(const std::string& idName, std::int32_t Len, std::uint32_t Options)
{
    return FieldMaker<TLongString>::Create(idName, Len, Options);
}

std::unique_ptr<TLongString> TLongString::Create(const std::string& idName, const std::string& Comentario,
                                                 std::int32_t Len, std::uint32_t Options)
{
    // InitCreate has no parameter for Comentario, so it is set once the field is made.
    std::unique_ptr<TLongString> field = Create(idName, Len, Options);
    field->Comentario = Comentario;
    return field;
}

std::unique_ptr<TLongString> TLongString::CreateFromReader(TReader& reader)
{
    return FieldMaker<TLongString>::FromReader(reader);
}

void TLongString::InitCreate(const std::string& idName, std::int32_t Len, std::uint32_t Options)
{
    TODAT::InitCreate(idName, sizeForLen(Len), Options, 256);
}

std::string TLongString::storedText() const
{
    if (!holds(1))
        return {};
    const char* bytes = reinterpret_cast<const char*>(Data);
    // The search ends with the field's own storage: 11 bytes without a zero give 10 characters.
    const void* zero = std::memchr(bytes, 0, byteCount());
    // Bytes without their zero end read as far as the field's Len.
    const std::size_t length =
        zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : byteCount() - 1;
    return std::string(bytes, length);
}

std::unique_ptr<TODAT> TLongString::Clone()
{
    return TLongString::Create(idName, Comentario, Size - 1, Options);
}

bool TLongString::BlankInt()
{
    if (!holds(1))
        return false;
    const bool changed = !storedText().empty();
    // Clears the whole field, while SetValInt writes as far as the zero end and leaves the bytes
    // after it.
    std::memset(Data, 0, byteCount());
    return changed;
}

void TLongString::Blank()
{
    SetVal(Variant(std::string()));
}

bool TLongString::IsBlank()
{
    return storedText().empty();
}

std::string TLongString::GTex()
{
    return storedText();
}

bool TLongString::SetValInt(const Variant& value)
{
    std::string text = textOf(value);
    if (!holds(1)) {
        Modified = false;
        return false;
    }
    // Cut before the comparison, unlike TCadena: with Len 5, a second "abcdefg" becomes "abcde"
    // and counts as no change. The byte held back is for the zero end.
    if (text.size() > byteCount() - 1)
        text.resize(byteCount() - 1);
    const bool changed = text != storedText();
    if (!text.empty())
        std::memcpy(Data, text.data(), text.size());
    // Within the field after the cut, as text.size() is at most byteCount() - 1.
    Data[text.size()] = 0;
    Modified = changed;
    return changed;
}

Variant TLongString::GetVal()
{
    // Without storage the value is Null, where TCadena gives an empty string.
    if (!holds(1))
        return Variant();
    return Variant::FromString(storedText());
}

std::string TLongString::ToXml()
{
    return XmlTag(XmlEscape(storedText()));
}

void TLongString::FromXml(const std::string& text)
{
    // Undoes the escaping that ToXml applies, before the text is assigned.
    SetVal(Variant(XmlUnescape(text)));
}

std::string TLongString::ToEsquemaXML()
{
    return StringSchemaXml(idName, Comentario, Size - 1);
}

std::unique_ptr<TitemAbstract> LoadCadena(TReader& reader)
{
    return TCadena::CreateFromReader(reader);
}

std::unique_ptr<TitemAbstract> LoadLongString(TReader& reader)
{
    return TLongString::CreateFromReader(reader);
}
