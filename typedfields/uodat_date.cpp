/*
 * Keeps a date-time or a time of day as a little-endian double in a field's record bytes and
 * converts it to and from variants, masked text, data-set values and XML. Reading goes through
 * storedDateTime, which answers 0 for an unbound or too short field, so such a field behaves as a
 * blank one. Each class's SetValInt compares before it writes and leaves the outcome in Modified.
 * XML import cuts the text into numbers, encodes them and passes the result to SetVal; a failure
 * on that path ends in Blank, which clears a TFecha but not a TTime.
 */
#include "typedfields/uodat_date.h"

#include "base/cadenas.h"
#include "platform/ByteOrder.h"
#include "platform/text/NumberFormat.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr std::int32_t dateTimeSize = 8;

// The date-time held at the field's bytes; 0 for a field without them.
double storedDateTime(const TODAT& field)
{
    if (field.Data == nullptr || field.Size < dateTimeSize)
        return 0.0;
    return LoadLittleEndian<double>(field.Data);
}

bool holdsDateTime(const TODAT& field)
{
    // The same test as in storedDateTime. SetValInt needs it separately because a result of 0
    // cannot tell a blank field from one without bytes.
    return field.Data != nullptr && field.Size >= dateTimeSize;
}

double numberOf(const Variant& value)
{
    // Null becomes 0, the blank value, so assigning null clears the field. A variant that does not
    // convert raises here, before a byte or Modified is touched.
    return value.IsNull() ? 0.0 : value.AsDouble();
}

// The display text: empty for 0 unless showBlank.
std::string dateText(const std::string& mask, double value, bool showBlank)
{
    // A NaN is not equal to 0, so it goes on to FormatDateTime.
    if (value == 0.0 && !showBlank)
        return {};
    return FormatDateTime(mask, value);
}

std::string dateTimeSchema(const std::string& idName)
{
    return "<xs:element name=\"" + idName + "\" type=\"xs:dateTime\" minOccurs=\"0\" />";
}

// A piece of an XML text as a whole number, of which only the low 16 bits
// count.
int xmlNumber(const std::string& text)
{
    // The cast wraps instead of failing: "65537" counts as 1. Text that is no whole number raises
    // in StrToInt.
    return static_cast<std::uint16_t>(StrToInt(text));
}

// The three numbers of a text cut at separator; EConvertError when it
// holds fewer than three pieces or a piece is not a whole number.
void readTriple(const std::string& text, const char* separator, int& first, int& second, int& third)
{
    const auto pieces = SplitToList(text, separator);
    // Pieces after the third are ignored; only too few are an error.
    if (pieces->Count() < 3)
        throw EConvertError("'" + text + "' no es una fecha u hora válida");
    first = xmlNumber((*pieces)[0]);
    second = xmlNumber((*pieces)[1]);
    third = xmlNumber((*pieces)[2]);
}

// The time goes after a date on or after 1899-12-30 and before an earlier
// one, since the fraction of a negative date-time counts backwards.
TDateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // Example: 1900-01-01 06:00 is 2 + 0.25 = 2.25, while 1899-12-29 06:00 is -1 - 0.25 = -1.25.
    // EncodeDate and EncodeTime reject impossible parts by raising, which the FromXml methods
    // catch.
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, minute, second, 0);
    return date >= 0 ? date + time : date - time;
}

std::string withoutZone(const std::string& text)
{
    // Without a '+', find gives npos and substr returns the whole text. "10:20:30+01:00" becomes
    // "10:20:30"; the offset is dropped, not applied to the time.
    return text.substr(0, text.find('+'));
}

} // namespace

// TFecha

std::unique_ptr<TFecha> TFecha::Create(const std::string& idName, TDateTime minimo, TDateTime maximo,
                                       std::uint32_t Options)
{
    return FieldMaker<TFecha>::Create(idName, minimo, maximo, Options);
}

std::unique_ptr<TFecha> TFecha::CreateFromReader(TReader& reader)
{
    return FieldMaker<TFecha>::FromReader(reader);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the system's signature
void TFecha::InitCreate(const std::string& idName, TDateTime minimo_, TDateTime maximo_, std::uint32_t Options)
{
    // Storage code 7 is the one TODAT::GetVal reads as a date. The size is fixed at 8 because the
    // helpers here ignore a shorter field.
    TODAT::InitCreate(idName, dateTimeSize, Options, 7);
    minimo = minimo_;
    maximo = maximo_;
    // An empty mask selects this class's default, "c".
    SetMascara(std::string());
}

void TFecha::InitFromReader(TReader& reader)
{
    // The order must mirror store: TODAT's part, then minimo, then maximo. A different order would
    // misread existing streams.
    TODAT::InitFromReader(reader);
    minimo = reader.ReadDate();
    maximo = reader.ReadDate();
}

void TFecha::store(TWriter& writer)
{
    TODAT::store(writer);
    writer.WriteDate(minimo);
    writer.WriteDate(maximo);
}

std::unique_ptr<TODAT> TFecha::Clone()
{
    return TFecha::Create(idName, minimo, maximo, Options);
}

// Clears the value without notifying; Blank adds the call to Changed. With opNoBlank the field
// keeps its value and the answer is false.
bool TFecha::BlankInt()
{
    if ((Options & opNoBlank) != 0)
        return false;
    // Taken before SetValInt overwrites the bytes. A stored NaN differs from 0 and so counts as a
    // change.
    const bool changed = storedDateTime(*this) != 0.0;
    SetValInt(Variant::Null());
    Modified = changed;
    return changed;
}

void TFecha::Blank()
{
    // Changed runs only when a value was really removed, so blanking a blank field stays silent.
    if (BlankInt())
        Changed();
}

bool TFecha::IsBlank()
{
    return storedDateTime(*this) == 0.0;
}

std::string TFecha::GTex()
{
    // Passes false for showBlank, so a blank date gives an empty text even with opShowBlank; only
    // GTexMask looks at that option.
    return dateText(GetMascara(), storedDateTime(*this), false);
}

std::string TFecha::GTexMask(const std::string& mask)
{
    return dateText(mask, storedDateTime(*this), (Options & opShowBlank) != 0);
}

// Returns whether the field changed and sets Modified to the same answer, so assigning an equal
// value also clears a Modified left by an earlier assignment.
bool TFecha::SetValInt(const Variant& value)
{
    const double number = numberOf(value);
    if (!holdsDateTime(*this)) {
        Modified = false;
        return false;
    }
    const auto stored = LoadLittleEndian<double>(Data);
    bool changed = true;
    // NaN compares unequal even to itself, so it is caught before the ordinary comparison.
    if (std::isnan(number) || std::isnan(stored)) {
        // The comparison fails: the field starts over blank.
        StoreLittleEndian(Data, 0.0);
    } else {
        changed = number != stored;
        if (changed)
            StoreLittleEndian(Data, number);
    }
    Modified = changed;
    return changed;
}

Variant TFecha::GetVal()
{
    return Variant::FromDate(storedDateTime(*this));
}

void TFecha::DataToField()
{
    if (Field == nullptr)
        return;
    const double value = storedDateTime(*this);
    Field->SetValue(value == 0.0 ? Variant::Null() : Variant::FromDouble(value));
}

void TFecha::SetMascara(const std::string& mask)
{
    TODAT::SetMascara(mask.empty() ? "c" : mask);
}

std::string TFecha::ToXml()
{
    // The clock time is written as stored with a fixed +01:00 behind it, and milliseconds are
    // dropped. FromXml cuts the offset off again, so a round trip keeps the clock time. Example:
    // 1.5 gives 1899-12-31T12:00:00+01:00.
    const double value = storedDateTime(*this);
    if (value == 0.0)
        return {};
    int year, month, day, hour, minute, second, millisecond;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, millisecond);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d+01:00", year, month, day, hour, minute, second);
    return XmlTag(text);
}

void TFecha::FromXml(const std::string& text)
{
    // Turning 'T' into a space lets one split serve both "2024-03-05T10:20:30" and "2024-03-05
    // 10:20:30".
    std::string spaced = text;
    for (char& c : spaced) {
        if (c == 'T')
            c = ' ';
    }
    const auto pieces = SplitToList(spaced, " ");
    if (pieces->Count() == 0)
        return;
    try {
        int year, month, day;
        readTriple((*pieces)[0], "-", year, month, day);
        // A text with a date alone keeps these zeros and so means midnight.
        int hour = 0, minute = 0, second = 0;
        if (pieces->Count() > 1)
            readTriple(withoutZone((*pieces)[1]), ":", hour, minute, second);
        SetVal(Variant::FromDate(encodeDateTime(year, month, day, hour, minute, second)));
    } catch (const std::exception&) {
        // Also reached when SetVal itself fails. With opNoBlank set, Blank leaves the old value in
        // place.
        Blank();
    }
}

std::string TFecha::ToEsquemaXML()
{
    return dateTimeSchema(idName);
}

// TTime

std::unique_ptr<TTime> TTime::Create(const std::string& idName, std::int32_t Size, std::uint32_t Options,
                                     std::int32_t VarTipo)
{
    return FieldMaker<TTime>::Create(idName, Size, Options, VarTipo);
}

std::unique_ptr<TTime> TTime::CreateFromReader(TReader& reader)
{
    return FieldMaker<TTime>::FromReader(reader);
}

bool TTime::IsBlank()
{
    return storedDateTime(*this) == 0.0;
}

std::string TTime::GTex()
{
    return dateText(GetMascara(), storedDateTime(*this), false);
}

std::string TTime::GTexMask(const std::string& mask)
{
    return dateText(mask, storedDateTime(*this), (Options & opShowBlank) != 0);
}

// Works like TFecha::SetValInt except for NaN, which raises instead of clearing the field. The
// check for missing bytes comes first, so an unbound field returns false even for NaN.
bool TTime::SetValInt(const Variant& value)
{
    const double number = numberOf(value);
    if (!holdsDateTime(*this)) {
        Modified = false;
        return false;
    }
    const auto stored = LoadLittleEndian<double>(Data);
    // Raised before the store, so the bytes and Modified stay as they were.
    if (std::isnan(number) || std::isnan(stored))
        throw EInvalidOp("Operación de coma flotante no válida");
    const bool changed = number != stored;
    if (changed)
        StoreLittleEndian(Data, number);
    Modified = changed;
    return changed;
}

Variant TTime::GetVal()
{
    return Variant::FromDate(storedDateTime(*this));
}

void TTime::DataToField()
{
    if (Field == nullptr)
        return;
    // Writes a date variant, whereas TFecha writes a plain double.
    Field->SetValue(IsBlank() ? Variant::Null() : GetVal());
}

void TTime::SetMascara(const std::string& mask)
{
    TODAT::SetMascara(mask.empty() ? "hh:nn:ss" : mask);
}

std::string TTime::ToXml()
{
    int hour, minute, second, millisecond;
    // There is no early return for 0 as in TFecha, so midnight and an unbound field both give
    // 00:00:00.
    DecodeTime(storedDateTime(*this), hour, minute, second, millisecond);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d+01:00", hour, minute, second);
    return XmlTag(text);
}

void TTime::FromXml(const std::string& text)
{
    const std::string time = withoutZone(text);
    if (SplitToList(time, ":")->Count() == 0)
        return;
    try {
        int hour, minute, second;
        readTriple(time, ":", hour, minute, second);
        // EncodeTime yields only a fraction of a day, so any date part held before is replaced by
        // 0. "00:00:00" therefore reads as the blank value.
        SetVal(Variant::FromDate(EncodeTime(hour, minute, second, 0)));
    } catch (const std::exception&) {
        Blank(); // TODAT's: a time field keeps its value
    }
}

std::string TTime::ToEsquemaXML()
{
    return dateTimeSchema(idName);
}

std::unique_ptr<TitemAbstract> LoadFecha(TReader& reader)
{
    // The caller owns the new field, handed over as its base type.
    return TFecha::CreateFromReader(reader);
}

std::unique_ptr<TitemAbstract> LoadTime(TReader& reader)
{
    return TTime::CreateFromReader(reader);
}
