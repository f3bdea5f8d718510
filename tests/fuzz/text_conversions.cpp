// Numbers, dates and variants read from text and written back: whole
// numbers of server replies, decimal numbers and dates in the locale's
// conventions, the picture masks of the fields, and every conversion of a
// variant holding text.

#include "FuzzSupport.h"

#include "platform/data/Variant.h"
#include "platform/text/DateTime.h"
#include "platform/text/NumberFormat.h"

#include <cmath>
#include <cstring>

namespace {

// Sends one text through the three readers of whole numbers and checks that they agree: the one
// that reports failure, the one with a default and the one that raises. The result of TryStrToInt
// is the reference for the other two.
void WholeNumbers(std::string_view text)
{
    std::int32_t value = 0;
    const bool read = TryStrToInt(text, value);
    FUZZ_CHECK(StrToIntDef(text, 12345) == (read ? value : 12345));
    try {
        // The value alone would not do: a text that was refused may leave 0 in value, and StrToInt
        // returning 0 for it must fail as well, hence the test of read.
        FUZZ_CHECK(StrToInt(text) == value && read);
    } catch (const EConvertError&) {
        FUZZ_CHECK(!read);
    }
    // What the program writes it reads back.
    std::int32_t back = 0;
    if (read)
        FUZZ_CHECK(TryStrToInt(std::to_string(value), back) && back == value);
}

void Decimals(std::string_view text, const TFormatSettings& settings)
{
    double value = 0;
    if (TryStrToFloat(text, value, settings)) {
        // The general format of a finite number reads as a number again.
        double back = 0;
        // Only readability is asked for, not that back equals value, since the written form may
        // hold fewer digits than the number.
        if (std::isfinite(value))
            FUZZ_CHECK(TryStrToFloat(FloatToStrGeneral(value, settings), back, settings));
    }
    (void)TryValFloat(text, value);
}

void Masks(FuzzedDataProvider& input, const TFormatSettings& settings)
{
    // The number has to be taken before the mask, which uses up the rest of the input.
    const double value = input.ConsumeFloatingPoint<double>();
    const std::string mask = input.ConsumeRemainingBytesAsString();
    (void)FormatFloat(mask, value, settings);
    (void)FloatToStrGeneral(value, settings);
    // Dates are formatted only for values strictly between -3e6 and 3e6; the two number formats
    // above take the value whatever its size.
    if (std::isfinite(value) && std::fabs(value) < 3e6)
        (void)FormatDateTime(mask, value, settings);
}

void Dates(std::string_view text, const TFormatSettings& settings)
{
    TDateTime value = 0;
    if (!TryStrToDate(text, settings, value))
        return;
    // A date read is written and read back to the same day.
    TDateTime back = 0;
    FUZZ_CHECK(TryStrToDate(DateToStr(value, settings), settings, back));
    // The comparison is exact, so a part of a day that the first reading kept and DateToStr did
    // not write would fail here.
    FUZZ_CHECK(back == value);
}

void Variants(std::string_view text)
{
    const Variant v{std::string(text)};
    // Each conversion has its own try, so that one refusing the text does not keep the next from
    // running. An exception that is not an Exception passes through and ends the run.
    try {
        (void)v.AsInteger();
    } catch (const Exception&) {
    }
    try {
        (void)v.AsDouble();
    } catch (const Exception&) {
    }
    try {
        (void)v.AsCurrencyCount();
    } catch (const Exception&) {
    }
    try {
        (void)v.AsDate();
    } catch (const Exception&) {
    }
    try {
        (void)v.AsBoolean();
    } catch (const Exception&) {
    }
    // Checked after the conversions, so it also shows that they left the held text as it was.
    FUZZ_CHECK(v.AsString() == text);
    // Comparisons never raise.
    (void)(v == Variant(0));
    (void)(v == Variant(1.5));
    (void)(v == Variant(true));
    (void)(v == Variant::FromCurrencyCount(10000));
    (void)(v == Variant::FromDate(45000.5));
    (void)(v == Variant());
    (void)(v == Variant::Null());
    FUZZ_CHECK(v == v);
}

void LocalePictures(std::string_view text)
{
    std::string picture;
    char separator = 0;
    (void)PictureOfLocaleFormat(std::string(text), true, picture, separator);
    (void)PictureOfLocaleFormat(std::string(text), false, picture, separator);
}

void Rounding(FuzzedDataProvider& input)
{
    const long double value = input.ConsumeFloatingPoint<double>();
    try {
        (void)RoundToInt32HalfEven(value);
    } catch (const ERangeError&) {
    }
    try {
        (void)RoundToInt64HalfEven(value);
    } catch (const ERangeError&) {
    }
}

} // namespace

// One byte chooses both the locale and the conversion: 43 gives locale 43 / 8 = 5 and case 43 % 8
// = 3, the dates. The global settings are set too, because the variants and some readers are
// called without settings of their own.
GD_FUZZ_ENTRY
{
    FuzzedDataProvider input(data, size);
    const std::uint8_t mode = input.ConsumeIntegral<std::uint8_t>();
    const TFormatSettings settings = fuzz::Locale(mode / 8);
    FormatSettings() = settings;
    switch (mode % 8) {
    case 0:
        WholeNumbers(input.ConsumeRemainingBytesAsString());
        break;
    case 1:
        Decimals(input.ConsumeRemainingBytesAsString(), settings);
        break;
    case 2:
        Masks(input, settings);
        break;
    case 3:
        Dates(input.ConsumeRemainingBytesAsString(), settings);
        break;
    case 4:
        Variants(input.ConsumeRemainingBytesAsString());
        break;
    case 5:
        LocalePictures(input.ConsumeRemainingBytesAsString());
        break;
    // Takes the remainders 6 and 7.
    default:
        Rounding(input);
        break;
    }
    return 0;
}
