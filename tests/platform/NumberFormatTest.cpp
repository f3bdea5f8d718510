/*
 * Tables of inputs and expected results pin down how numbers become text and how whole numbers are
 * read back. FormatFloat is run with picture masks; for an empty mask or a value beyond the
 * picture it gives the general form, which FloatToStrGeneral is tested for on its own. Both take
 * their separators from a TFormatSettings, built by spanish() or english(). The reading tests
 * cover TryStrToInt, then StrToIntDef and StrToInt, which differ in how they report a failure.
 */
#include "platform/text/NumberFormat.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TFormatSettings spanish()
{
    // Relies on the default member values being the Spanish separators, so changing those defaults
    // breaks the expected texts of the tests that use this.
    return TFormatSettings{}; // "." thousands, "," decimals
}

TFormatSettings english()
{
    TFormatSettings s;
    s.ThousandSeparator = ',';
    s.DecimalSeparator = '.';
    return s;
}

struct MaskCase {
    const char* mask;
    long double value;
    const char* expected;
};

TEST(FormatFloat, PictureMasksWithSpanishSeparators)
{
    // A '#' shows a digit only where one is needed and a '0' forces one: 0.5 gives ",5" with
    // "#,###.##" but "0,50" with "#,##0.00". Integer digits beyond the mask are kept, as 123456
    // with "#,###" shows. Decimals are rounded to the mask's places, so 1.256 with "0.0#" becomes
    // "1,26".
    const MaskCase cases[] = {
        {"###,###,###", 0, ""},
        {"###,###,###", 1234567, "1.234.567"},
        {"###,###,###", 1234567890, "1.234.567.890"},
        {"#,###", 5, "5"},
        {"#,###", 1234, "1.234"},
        {"#,###", -42, "-42"},
        {"#,###", 123456, "123.456"},
        {"#,###.##", 0.5L, ",5"},
        // Only the first point counts; later ones are dropped.
        {"###,###.#.##", 1234.567L, "1.234,567"},
        {"0..00", 1.5L, "1,50"},
        {"#,###.##", 1234.5L, "1.234,5"},
        {"#,##0.00", 0.5L, "0,50"},
        {"#,##0.00", 1234.5L, "1.234,50"},
        {"#,##0", 999.5L, "1.000"}, // the carry reaches a new group
        {"0.00", 0.125L, "0,13"},   // halves away from zero
        {"0.00", -0.125L, "-0,13"},
        {"0.00", 1.005, "1,01"},   // the double's binary tail does not show
        {"0.00", -0.001L, "0,00"}, // no sign on a zero
        {"0", 2.5L, "3"},
        {"0", -2.5L, "-3"},
        {"#", 0, ""},
        {"#", 0.4L, ""},
        {"0", 0, "0"},
        {"000", 7, "007"},
        {"0.0#", 1, "1,0"},
        {"0.0#", 1.25L, "1,25"},
        {"0.0#", 1.256L, "1,26"},
        {"#.##", 12, "12"}, // no separator without decimals
        {".##", 0.5L, ",5"},
        {".00", 0.5L, ",50"},
        {"$#,##0", -1234, "-$1.234"}, // other characters are copied
        {"#,##0 'kB'", 2048, "2.048 kB"},
        {"#,###", 1e20L, "1E20"}, // beyond the picture: general format
        {"", 1.5L, "1,5"},
        {"", 0, "0"},
    };
    // The value is narrowed to double only to be printed in the failure message; the comparison
    // uses the full long double.
    for (const MaskCase& c : cases)
        EXPECT_EQ(FormatFloat(c.mask, c.value, spanish()), c.expected) << c.mask << " " << static_cast<double>(c.value);
}

TEST(FormatFloat, SeparatorsComeFromTheSettings)
{
    EXPECT_EQ(FormatFloat("#,###.##", 1234.5L, english()), "1,234.5");
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891L, english()), "1,234,567.89");
    // The mask still says ',' while the output has an apostrophe: a mask's comma asks for
    // grouping, and the settings choose the character.
    TFormatSettings swiss = english();
    swiss.ThousandSeparator = '\'';
    EXPECT_EQ(FormatFloat("#,###", 1234567, swiss), "1'234'567");
}

TEST(FormatFloat, NotFiniteValuesUseTheGeneralTexts)
{
    EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<long double>::quiet_NaN(), spanish()), "NAN");
    EXPECT_EQ(FormatFloat("#,###", -std::numeric_limits<long double>::infinity(), spanish()), "-INF");
}

TEST(FloatToStrGeneral, FifteenSignificantDigitsThenExponent)
{
    // Fixed notation holds up to 15 integer digits and down to 0.00001. 1234567890123456 has 16
    // digits, so it is rounded to 1,23456789012346 and gets E15. 999999999999999.9 first looks
    // like 15 digits, but rounding carries it to 1E15, so the notation must be chosen after
    // rounding.
    const struct {
        long double value;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {-0.0L, "0"},
        {1.5L, "1,5"},
        {-2, "-2"},
        {0.1, "0,1"},
        {1.0L / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {123456789012345.0L, "123456789012345"},
        {1234567890123456.0L, "1,23456789012346E15"},
        {9007199254740992.0L, "9,00719925474099E15"},
        {1e15L, "1E15"},
        {999999999999999.9L, "1E15"},
        {1e20L, "1E20"},
        {-1.5e20L, "-1,5E20"},
        {0.00001L, "0,00001"},
        {0.000012L, "0,000012"},
        {0.000001L, "1E-6"},
        {1.5e-7L, "1,5E-7"},
        {100, "100"},
        {std::numeric_limits<long double>::infinity(), "INF"},
        {-std::numeric_limits<long double>::infinity(), "-INF"},
        {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrGeneral(c.value, spanish()), c.expected) << static_cast<double>(c.value);
    EXPECT_EQ(FloatToStrGeneral(1234.5L, english()), "1234.5");
}

TEST(TryStrToInt, WholeNumberReading)
{
    // The accepted form is leading blanks, one optional sign, an optional hexadecimal prefix ($, x
    // or 0x) and at least one digit, with nothing after it. The sign comes before the prefix, so
    // "-$10" is -16 and "0x-1" fails. The range is checked with the sign applied: "-$80000000"
    // fits while "$80000000" does not.
    const struct {
        const char* text;
        bool ok;
        std::int32_t value;
    } cases[] = {
        {"0", true, 0},
        {"12", true, 12},
        {" 12", true, 12},
        {"   -7", true, -7},
        {"+0", true, 0},
        {"00", true, 0},
        {"$0", true, 0},
        {"$1F", true, 31},
        {"$1f", true, 31},
        {"x1F", true, 31},
        {"X1f", true, 31},
        {"0x1F", true, 31},
        {"0X10", true, 16},
        {"-$10", true, -16},
        {"+0x10", true, 16},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"$7FFFFFFF", true, 2147483647},
        {"-$80000000", true, -2147483647 - 1},
        {"0000000000000000000012", true, 12},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$80000000", false, 0},
        {"99999999999999999999999", false, 0},
        {"$FFFFFFFFFFFFFFFFFFFF", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"+", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"x", false, 0},
        {"12 ", false, 0},
        {"12\r\n", false, 0},
        {"\t12", false, 0},
        {"1 2", false, 0},
        {"- 1", false, 0},
        {"1.5", false, 0},
        {"12a", false, 0},
        {"-7 x", false, 0},
        {"0x-1", false, 0},
        {"$$1", false, 0},
        {"1e3", false, 0},
        {"$G", false, 0},
    };
    for (const auto& c : cases) {
        // A value that no row expects, so a failed reading that wrote anything to the output, even
        // 0, would show.
        std::int32_t value = 12345;
        EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << '"' << c.text << '"';
        if (c.ok)
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        else
            EXPECT_EQ(value, 12345) << "a failed reading leaves the value: \"" << c.text << '"';
    }
}

TEST(TryStrToInt, DefaultAndRaisingForms)
{
    EXPECT_EQ(StrToIntDef("$1F", -1), 31);
    EXPECT_EQ(StrToIntDef("12 ", -1), -1);
    EXPECT_EQ(StrToInt("-7"), -7);
    // A try block is used because the message and the class name are checked too, not just the
    // exception's type.
    try {
        StrToInt("abc");
        FAIL() << "no error raised";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' no es un valor entero válido");
        EXPECT_STREQ(e.ClassName(), "EConvertError");
    }
}

} // namespace
