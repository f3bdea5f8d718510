// TODAT's value by storage code, display texts, data-set transfer and XML.
#include "typedfields/uodat.h"

#include "platform/ByteOrder.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"
#include "typedfields/Access.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Layout of a whole variant in a record (storage code 12).
constexpr std::size_t variantKindAt = 0;
// Only strings use the length, a 32-bit count in bytes 4 to 7. The payload starts at byte 8 for
// all kinds.
constexpr std::size_t variantLengthAt = 4;
constexpr std::size_t variantPayloadAt = 8;

// The code comes from raw record bytes and may be any 16-bit number, so it is checked before
// loadVariant relies on it. A new kind must be added both here and in the loadVariant switch, or
// it reads back as a default variant.
bool knownKind(std::uint16_t code)
{
    switch (static_cast<VarType>(code)) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::Smallint:
    case VarType::Integer:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
    case VarType::Boolean:
    case VarType::Byte:
    case VarType::String:
        return true;
    }
    return false;
}

// Rebuilds a variant from the layout storeVariant writes. size must be at least 8, as the
// subtraction for strings is unsigned and would wrap; GetVal ensures room with
// holds(VariantRecordSize).
Variant loadVariant(const std::uint8_t* bytes, std::size_t size)
{
    const auto code = LoadLittleEndian<std::uint16_t>(bytes + variantKindAt);
    const std::uint8_t* payload = bytes + variantPayloadAt;
    if (!knownKind(code))
        return Variant();
    switch (static_cast<VarType>(code)) {
    case VarType::Null:
        return Variant::Null();
    case VarType::Smallint:
        // Whole-number kinds are read as 64 bits and cut back to the width of their kind.
        return Variant::FromSmallint(static_cast<std::int16_t>(LoadLittleEndian<std::int64_t>(payload)));
    case VarType::Integer:
        return Variant::FromInteger(static_cast<std::int32_t>(LoadLittleEndian<std::int64_t>(payload)));
    case VarType::Double:
        return Variant::FromDouble(LoadLittleEndian<double>(payload));
    case VarType::Currency:
        return Variant::FromCurrencyCount(LoadLittleEndian<std::int64_t>(payload));
    case VarType::Date:
        return Variant::FromDate(LoadLittleEndian<double>(payload));
    case VarType::Boolean:
        return Variant::FromBoolean(LoadLittleEndian<std::int64_t>(payload) != 0);
    case VarType::Byte:
        return Variant::FromByte(static_cast<std::uint8_t>(LoadLittleEndian<std::int64_t>(payload)));
    case VarType::String: {
        // Bytes never written may hold any length: read no further than the field.
        const std::size_t room = size - variantPayloadAt;
        // Example: a length of 500 in a 24-byte field is cut to the 16 bytes behind the header.
        const std::size_t length =
            std::min<std::size_t>(LoadLittleEndian<std::uint32_t>(bytes + variantLengthAt), room);
        return Variant::FromString(std::string(reinterpret_cast<const char*>(payload), length));
    }
    default:
        return Variant();
    }
}

// Writes the value in its own kind, without converting it. A text longer than the room is cut: 20
// characters in a 24-byte field keep the first 16.
void storeVariant(std::uint8_t* bytes, std::size_t size, const Variant& value)
{
    // Clears the whole header, so the length is 0 for kinds that have none. Payload bytes beyond a
    // shorter string keep their old content, which the length keeps from being read.
    std::memset(bytes, 0, variantPayloadAt);
    StoreLittleEndian(bytes + variantKindAt, static_cast<std::uint16_t>(value.Type()));
    std::uint8_t* payload = bytes + variantPayloadAt;
    switch (value.Type()) {
    case VarType::Double:
    case VarType::Date:
        StoreLittleEndian(payload, value.RawDouble());
        break;
    case VarType::String: {
        const std::string& text = value.RawString();
        const std::size_t length = std::min(text.size(), size - variantPayloadAt);
        StoreLittleEndian(bytes + variantLengthAt, static_cast<std::uint32_t>(length));
        if (length != 0)
            std::memcpy(payload, text.data(), length); // NOLINT(bugprone-not-null-terminated-result): length-prefixed
        break;
    }
    // The remaining kinds, including currency, booleans and null, go through their raw integer
    // form; loadVariant picks the meaning from the kind.
    default:
        StoreLittleEndian(payload, value.RawInteger());
        break;
    }
}

// Refuses finite values a float cannot hold, such as 1e39, instead of converting them. Infinities
// and NaN pass through, since a float can represent them.
float toSingle(double value)
{
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
        throw ERangeError("Valor fuera de rango");
    return static_cast<float>(value);
}

} // namespace

// A value stored under a numeric or boolean storage code; other codes store
// nothing. The value is converted before a byte is written.
void TODAT::storeNumber(const Variant& value)
{
    switch (VarTipo) {
    case 2: {
        // Conversion comes before the holds test, so a bad value raises even on a field without
        // bytes. Only the low 16 bits are kept: 70000 is stored as 4464.
        const std::int32_t number = value.AsInteger();
        if (holds(2))
            StoreLittleEndian(Data, static_cast<std::uint16_t>(number));
        break;
    }
    case 3: {
        const std::int32_t number = value.AsInteger();
        if (holds(4))
            StoreLittleEndian(Data, number);
        break;
    }
    case vtSingle: {
        const float number = toSingle(value.AsDouble());
        if (holds(4))
            StoreLittleEndian(Data, number);
        break;
    }
    // Plain doubles and dates share the same 8 bytes; the code matters only in GetVal, which picks
    // the variant kind.
    case 5:
    case 7: {
        const double number = value.AsDouble();
        if (holds(8))
            StoreLittleEndian(Data, number);
        break;
    }
    case 6: {
        // Currency is stored as its 64-bit count and not as a double, so it does not pass through
        // binary fractions.
        const std::int64_t count = value.AsCurrencyCount();
        if (holds(8))
            StoreLittleEndian(Data, count);
        break;
    }
    case 11: {
        const bool flag = value.AsBoolean();
        if (holds(1))
            Data[0] = flag ? 1 : 0;
        break;
    }
    case 17: {
        const std::int32_t number = value.AsInteger();
        // Keeps the low 8 bits: 300 is stored as 44.
        if (holds(1))
            Data[0] = static_cast<std::uint8_t>(number);
        break;
    }
    default:
        break;
    }
}

Variant TODAT::GetVal()
{
    // The answer for an unlisted code and for a field too narrow for its code is a byte 0, neither
    // null nor empty.
    Variant result = Variant::FromByte(0);
    switch (VarTipo) {
    case 2:
        if (holds(2))
            result = Variant::FromSmallint(LoadLittleEndian<std::int16_t>(Data));
        break;
    case 3:
        if (holds(4))
            result = Variant::FromInteger(LoadLittleEndian<std::int32_t>(Data));
        break;
    case vtSingle:
        if (holds(4))
            result = Variant::FromDouble(LoadLittleEndian<float>(Data));
        break;
    case 5:
        if (holds(8))
            result = Variant::FromDouble(LoadLittleEndian<double>(Data));
        break;
    case 6:
        if (holds(8))
            result = Variant::FromCurrencyCount(LoadLittleEndian<std::int64_t>(Data));
        break;
    case 7:
        if (holds(8))
            result = Variant::FromDate(LoadLittleEndian<double>(Data));
        break;
    case 11:
        if (holds(1))
            result = Variant::FromBoolean(Data[0] != 0);
        break;
    case vtVariant:
        if (holds(VariantRecordSize))
            result = loadVariant(Data, byteCount());
        break;
    case 17:
        if (holds(1))
            result = Variant::FromByte(Data[0]);
        break;
    case vtShortString:
    case 256:
        if (holds(1)) {
            // A length byte never written may pass the field's end.
            const std::size_t length = std::min<std::size_t>(Data[0], byteCount() - 1);
            result = Variant::FromString(std::string(reinterpret_cast<const char*>(Data + 1), length));
        }
        break;
    default:
        break;
    }
    return result;
}

bool TODAT::SetValInt(const Variant& value)
{
    // An equal value returns early and leaves Modified alone, so an earlier change stays marked;
    // TFecha, TTime and TDouble clear it in that case.
    if (GetVal() == value)
        return false;
    // Every conversion runs before a byte is written, so a failure leaves
    // the bytes and Modified as they were. A field too narrow for its code
    // (or unbound) takes nothing.
    switch (VarTipo) {
    case vtVariant:
        if (holds(VariantRecordSize))
            storeVariant(Data, byteCount(), value);
        break;
    case vtShortString:
    case 256: {
        const std::string text = value.AsString();
        if (holds(1)) {
            // One byte goes to the length, which can count to 255 at most. A 21-byte field takes
            // 20 characters, a 300-byte field 255; longer text is cut.
            const std::size_t room = std::min<std::size_t>(byteCount() - 1, 255);
            const std::size_t length = std::min(text.size(), room);
            Data[0] = static_cast<std::uint8_t>(length);
            if (length != 0)
                std::memcpy(Data + 1, text.data(), length);
        }
        break;
    }
    default:
        storeNumber(value);
        break;
    }
    Modified = true;
    return true;
}

// Picks the stream class by the kind of data set the field belongs to. field must not be null; the
// caller owns the stream and ends its use by destroying it.
std::unique_ptr<TStream> OpenBlobStream(TBlobField* field, TBlobStreamMode mode)
{
    if (dynamic_cast<TCustomClientDataSet*>(field->DataSet()) != nullptr)
        return std::make_unique<TClientBlobStream>(field, mode);
    return std::make_unique<TBlobStream>(field, mode);
}

void TODAT::DataToField()
{
    // Without a field, with a read-only one or with opNoWriteField the data set is left untouched.
    if (Field == nullptr || Field->ReadOnly() || (Options & opNoWriteField) != 0)
        return;
    if (auto* blob = dynamic_cast<TBlobField*>(Field)) {
        // A blob receives the field's raw bytes, with neither the blank test nor a variant in
        // between. The stream is opened even when Data is null, but then nothing is written.
        const std::unique_ptr<TStream> stream = OpenBlobStream(blob, TBlobStreamMode::bmWrite);
        if (Data != nullptr)
            stream->WriteBuffer(Data, byteCount());
        return;
    }
    // A blank field is written as null so that the data set can tell it from a real value;
    // opBlankAsValue writes the blank value itself.
    if (IsBlank() && (Options & opBlankAsValue) == 0)
        Field->SetValue(Variant::Null());
    else
        Field->SetValue(GetVal());
}

// The counterpart of DataToField. Blob bytes go straight into the record without SetVal, so this
// path does not set Modified; other fields are assigned as variants through SetVal.
void TODAT::FieldToData()
{
    if (Field == nullptr)
        return;
    if (auto* blob = dynamic_cast<TBlobField*>(Field)) {
        const std::unique_ptr<TStream> stream = OpenBlobStream(blob, TBlobStreamMode::bmRead);
        const std::int64_t size = stream->Size();
        // A blob larger than the field is refused whole with a message, and the old bytes stay. A
        // smaller one fills only the start of the field, and the bytes behind it keep their
        // content.
        if (size > static_cast<std::int64_t>(Size)) {
            ShowFieldMessage(
                FormatText("Tamaño de buffer %d incorrecto, no se pueden leer los datos del fichero %d. %s",
                           {IntToStr(size), IntToStr(Size), Access != nullptr ? Access->Name : ""}));
            return;
        }
        if (Data != nullptr && size > 0)
            stream->ReadBuffer(Data, static_cast<std::size_t>(size));
        return;
    }
    SetVal(Field->Value());
}
