// The XML readers of the typed fields: a field of each class, bound to a
// record holding any bytes, shown as XML, then given any text as XML and
// shown again; the base class also over every storage code and width.

#include "FuzzSupport.h"
#include "ShowField.h"

#include "base/cadenas.h"
#include "platform/text/DateTime.h"
#include "typedfields/Access.h"
#include "typedfields/TypedFields.h"
#include "typedfields/uodat_binary.h"
#include "typedfields/uodat_boolean.h"
#include "typedfields/uodat_date.h"
#include "typedfields/uodat_double.h"
#include "typedfields/uodat_integer.h"
#include "typedfields/uodat_money.h"
#include "typedfields/uodat_string.h"

#include <memory>
#include <vector>

namespace {

constexpr std::int32_t kStorageCodes[] = {0, 2, 3, 4, 5, 6, 7, 11, 12, 17, 72, 256, 8192, -1};

// The remainder of kind picks the class: 0 to 15 are the typed classes, 16 the base class, so kind
// 33 also gives a plain TODAT. Widths and decimals drawn here come out of the same input as the
// record bytes and the text. Create may refuse its arguments with an Exception, which the caller
// catches.
std::unique_ptr<TODAT> MakeField(std::uint8_t kind, std::uint32_t options, FuzzedDataProvider& input)
{
    switch (kind % 17) {
    case 0:
        return TBOOLEAN::Create("b", options);
    case 1:
        return TBOOLEANX::Create("b", options);
    case 2:
        return TINTEGER::Create("i", "#0", -5, 123456, options);
    case 3:
        return TINTEGERCMBX::Create("i", -1, 9, options);
    case 4:
        return TInt64::Create("i", -1e12, 1e15, options);
    case 5:
        return TDouble::Create("d", 0.5, 9999.99, input.ConsumeIntegralInRange(-1, 6), options, "c");
    case 6:
        return TDoubleF::Create("d", "0.0", -1, 1, 1, options);
    case 7:
        return TMoneda::Create("m", 0, 999999, 2, 1, options);
    case 8:
        return TMonedaE::Create("m", 0, 99, 2, 0, options);
    case 9:
        return TMoney::Create("m", -1e9, 1e9, input.ConsumeIntegralInRange(0, 4), options, "");
    case 10:
        return TFecha::Create("f", EncodeDate(2000, 1, 1), EncodeDate(2099, 12, 31), options);
    case 11:
        return TTime::Create("t", 8, options, 7);
    case 12:
        return TCadena::Create("s", input.ConsumeIntegralInRange(0, 300), options);
    case 13:
        return TLongString::Create("s", "Notas", input.ConsumeIntegralInRange(0, 300), options);
    case 14:
        return TMonedaDef::Create("s", input.ConsumeIntegralInRange(0, 4), options);
    case 15:
        return TBinary::Create("r", "primero", "segundo", options);
    default: {
        // The range includes both ends, hence the minus one: 14 codes give indexes 0 to 13.
        const std::int32_t code =
            kStorageCodes[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kStorageCodes) - 1)];
        return TODAT::Create("o", input.ConsumeIntegralInRange(0, 40), options, code);
    }
    }
}

} // namespace

GD_FUZZ_INIT
{
    static fuzz::SilentUi messages;
    StartTypedFields(messages);
    return 0;
}

// Builds the field, fills the record from the input, and leaves the remaining bytes as the XML
// text. A short input may yield fewer bytes than the record needs: with 5 left for a record of 12,
// resize adds 7 zeros and the text is empty. A record of size zero is bound to null.
GD_FUZZ_ENTRY
{
    FuzzedDataProvider input(data, size);
    FormatSettings() = fuzz::Locale(input.ConsumeIntegral<std::uint8_t>());
    const std::uint8_t kind = input.ConsumeIntegral<std::uint8_t>();
    const std::uint32_t options =
        input.PickValueInArray<std::uint32_t>({0u, opNoBlank, opShowBlank, opBlankAsValue, opNoBlank | opShowBlank});

    TAccess record("FUZZ");
    TODAT* field = nullptr;
    try {
        // Must match the TBinary case of MakeField, whose two names are those of the fields added
        // here; kinds 15, 32 and 49 all come this way.
        if (kind % 17 == 15) {
            // The binary span covers two fields of the record.
            record.AddField(TCadena::Create("primero", 10, 0));
            record.AddField(TINTEGER::Create("segundo", -100, 100, 0));
        }
        std::unique_ptr<TODAT> made = MakeField(kind, options, input);
        // Taken before the move, which leaves made empty; the record then holds the field, and the
        // pointer serves the calls below.
        field = made.get();
        record.AddField(std::move(made));
    } catch (const Exception&) {
        // The class or the record refused this mix of arguments, so there is no field to test.
        return 0;
    }
    std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(static_cast<std::size_t>(record.RecordSize()));
    bytes.resize(static_cast<std::size_t>(record.RecordSize()));
    record.Bind(bytes.empty() ? nullptr : bytes.data());

    fuzz::ShowField(*field);
    const std::string text = input.ConsumeRemainingBytesAsString();
    try {
        // A refused text may stop the reader partway; the field is shown again either way, so
        // whatever state it was left in must still be readable.
        field->FromXml(text);
    } catch (const Exception&) {
    }
    fuzz::ShowField(*field);
    // What is written to XML is read back by the exchange's text routines.
    FUZZ_CHECK(XmlUnescape(XmlEscape(text)) == text);
    return 0;
}
