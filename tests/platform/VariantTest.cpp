/*
 * Checks how a Variant turns into numbers, dates, truth values and text, and when two of them are
 * equal. Most tests walk a table whose rows hold a value and its expected result, with nullopt
 * standing for a refusal. Reading and writing text depends on the format settings in force: the
 * fixture puts Spanish ones in place, and tests that compare locales open a scope of their own
 * inside the loop. Refusals come in two sorts, a range error for numbers too large and a
 * conversion error for values that cannot be read.
 */
#include "platform/data/Variant.h"
#include "platform/text/DateTime.h"
#include "support/FormatSettingsScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

class VariantTest : public ::testing::Test {
protected:
    // Because of these settings "2,5" and "7,0" read as numbers in the tests below that open no
    // other scope.
    FormatSettingsScope settings{FormatSettingsScope::Spanish()};
};

TEST_F(VariantTest, FloatToIntegerRoundsHalfToEvenAndRefusesValuesOutsideInt32)
{
    struct Case {
        long double value;
        std::optional<std::int32_t> expected; // nullopt: range error
    };
    // The range is checked on the rounded value. 2147483647.4 rounds down to the largest integer
    // and fits, while 2147483647.5 is a tie whose even neighbour, 2147483648, is out of range. At
    // the low end the tie -2147483648.5 goes to the even -2147483648 and still fits.
    const std::vector<Case> cases = {
        {2.5L, 2},
        {3.5L, 4},
        {-2.5L, -2},
        {-3.5L, -4},
        {0.5L, 0},
        {1.5L, 2},
        {2.4999L, 2},
        {2.5001L, 3},
        {-0.4L, 0},
        {2147483647.4L, 2147483647},
        {2147483647.5L, std::nullopt},
        {-2147483648.5L, -2147483648},
        {-2147483649.0L, std::nullopt},
        {2147483648.0L, std::nullopt},
        {std::numeric_limits<long double>::infinity(), std::nullopt},
        {std::numeric_limits<long double>::quiet_NaN(), std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.expected)
            EXPECT_EQ(RoundToInt32HalfEven(c.value), *c.expected) << static_cast<double>(c.value);
        else
            EXPECT_THROW(RoundToInt32HalfEven(c.value), ERangeError) << static_cast<double>(c.value);
    }
}

TEST_F(VariantTest, ConversionToIntegerByKind)
{
    struct Case {
        Variant value;
        std::optional<std::int32_t> expected; // nullopt: conversion error
    };
    // Fractions follow the same tie rule for each kind: 35000 ten-thousandths are 3.5 and give 4,
    // and the date 45000.5 gives 45000. True counts as -1, also when it comes as a word. Texts may
    // start with a blank or be hexadecimal after "$" (1F is 31), but nothing unreadable may follow
    // the number. An unset Variant is 0, whereas Null is refused.
    const std::vector<Case> cases = {
        {Variant(), 0},
        {Variant::FromSmallint(-7), -7},
        {Variant::FromByte(200), 200},
        {Variant(true), -1},
        {Variant(false), 0},
        {Variant(2.5), 2},
        {Variant::FromCurrencyCount(35000), 4},
        {Variant::FromDate(45000.5), 45000},
        {Variant("12"), 12},
        {Variant(" 12"), 12},
        {Variant("$1F"), 31},
        {Variant("2,5"), 2},
        {Variant("true"), -1},
        {Variant("abc"), std::nullopt},
        {Variant(""), std::nullopt},
        {Variant("12 x"), std::nullopt},
        {Variant::Null(), std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.expected)
            EXPECT_EQ(c.value.AsInteger(), *c.expected) << VarTypeName(c.value.Type());
        else
            EXPECT_THROW(c.value.AsInteger(), EConvertError) << VarTypeName(c.value.Type());
    }
}

TEST_F(VariantTest, NullFailsEveryConversionWithTheConversionError)
{
    const Variant null = Variant::Null();
    EXPECT_THROW(null.AsInteger(), EVariantTypeCastError);
    EXPECT_THROW(null.AsDouble(), EVariantTypeCastError);
    EXPECT_THROW(null.AsCurrencyCount(), EVariantTypeCastError);
    EXPECT_THROW(null.AsDate(), EVariantTypeCastError);
    EXPECT_THROW(null.AsBoolean(), EVariantTypeCastError);
    EXPECT_THROW(null.AsString(), EVariantTypeCastError);
    // The cast error is caught here as EConvertError, so callers that handle the general
    // conversion error also get the Null case. The checks above have already shown that the call
    // throws, so this block cannot pass by skipping its handler.
    try {
        null.AsInteger();
    } catch (const EConvertError& error) {
        EXPECT_NE(error.Message().find("Null"), std::string::npos) << error.Message();
    }
}

TEST_F(VariantTest, TextsReadWithTheLocaleDecimalSeparator)
{
    struct Case {
        TFormatSettings settings;
        std::string text;
        std::optional<double> expected;
    };
    // The other locale's separator is refused, not skipped or taken for a thousands mark. 1e400 is
    // beyond the range of a double and is a conversion error instead of infinity.
    const std::vector<Case> cases = {
        {FormatSettingsScope::Spanish(), "1,5", 1.5},          {FormatSettingsScope::Spanish(), " -1,5e2 ", -150.0},
        {FormatSettingsScope::Spanish(), "1.5", std::nullopt}, {FormatSettingsScope::English(), "1.5", 1.5},
        {FormatSettingsScope::English(), "1,5", std::nullopt}, {FormatSettingsScope::English(), "1e", std::nullopt},
        {FormatSettingsScope::English(), "-", std::nullopt},   {FormatSettingsScope::English(), "1e400", std::nullopt},
        {FormatSettingsScope::English(), "False", 0.0},
    };
    for (const Case& c : cases) {
        // Must stand before the conversions, which read the settings at the time of the call.
        FormatSettingsScope scope(c.settings);
        if (c.expected)
            EXPECT_EQ(Variant(c.text).AsDouble(), *c.expected) << c.text;
        else
            EXPECT_THROW(Variant(c.text).AsDouble(), EConvertError) << c.text;
    }
}

TEST_F(VariantTest, ValReadsPointDecimalsWhateverTheLocale)
{
    struct Case {
        std::string text;
        std::optional<double> expected;
    };
    // Leading blanks are accepted but a trailing one is not, and both the mantissa and the
    // exponent need digits: "E5" and "1E" fail.
    const std::vector<Case> cases = {
        {"12.5", 12.5},         {"  -1.5E3", -1500.0},   {"+2e-2", 0.02},         {"7", 7.0},
        {"12,5", std::nullopt}, {"12.5 ", std::nullopt}, {"", std::nullopt},      {"-", std::nullopt},
        {"1E", std::nullopt},   {"E5", std::nullopt},    {"1.2.3", std::nullopt},
    };
    for (const Case& c : cases) {
        // A marker that no row expects: after a failed read it must still be there, which shows
        // that the output is left untouched.
        double value = -99.0;
        EXPECT_EQ(TryValFloat(c.text, value), c.expected.has_value()) << c.text;
        if (c.expected)
            EXPECT_EQ(value, *c.expected) << c.text;
        else
            EXPECT_EQ(value, -99.0) << c.text;
    }
}

TEST_F(VariantTest, CurrencyHoldsTenThousandths)
{
    // The count is the value times 10000, so 1.2345 gives 12345.
    EXPECT_EQ(Variant(1.2345).AsCurrencyCount(), 12345);
    EXPECT_EQ(Variant(7).AsCurrencyCount(), 70000);
    // 1/32 and 3/32 are exact halves of a ten-thousandth: to the even count.
    EXPECT_EQ(Variant(0.03125).AsCurrencyCount(), 312);
    // This is 937.5 ten-thousandths, which goes up to the even 938; the 312.5 above goes down to
    // 312.
    EXPECT_EQ(Variant(0.09375).AsCurrencyCount(), 938);
    EXPECT_EQ(Variant("-2,5").AsCurrencyCount(), -25000);
    EXPECT_DOUBLE_EQ(Variant::FromCurrencyCount(12345).AsDouble(), 1.2345);
    // A readable number whose count does not fit in 64 bits is a range error, unlike the
    // unreadable text after it.
    EXPECT_THROW(Variant(1e30).AsCurrencyCount(), ERangeError);
    EXPECT_THROW(Variant("x").AsCurrencyCount(), EVariantTypeCastError);
}

TEST_F(VariantTest, TextOfEachKindFollowsTheLocale)
{
    struct Case {
        Variant value;
        std::string spanish;
        std::string english;
    };
    // Currency texts drop trailing zeros, so 1000000 is "100", and keep the sign when the whole
    // part is zero, as in "-0,0005". The smallest 64-bit count has no positive counterpart, so it
    // shows that the text is made without a plain negation. A date at midnight is written without
    // its time.
    const std::vector<Case> cases = {
        {Variant(), "", ""},
        {Variant(-42), "-42", "-42"},
        {Variant::FromByte(255), "255", "255"},
        {Variant(true), "True", "True"},
        {Variant(1.5), "1,5", "1.5"},
        {Variant(1234567.25), "1234567,25", "1234567.25"},
        {Variant::FromCurrencyCount(12345), "1,2345", "1.2345"},
        {Variant::FromCurrencyCount(-5), "-0,0005", "-0.0005"},
        {Variant::FromCurrencyCount(1000000), "100", "100"},
        {Variant::FromCurrencyCount(std::numeric_limits<std::int64_t>::min()), "-922337203685477,5808",
         "-922337203685477.5808"},
        {Variant::FromDate(EncodeDate(2024, 5, 17) + EncodeTime(10, 20, 30, 0)), "17/05/2024 10:20:30",
         "05/17/2024 10:20:30"},
        {Variant::FromDate(EncodeDate(2024, 5, 17)), "17/05/2024", "05/17/2024"},
        {Variant("as is"), "as is", "as is"},
    };
    for (const Case& c : cases) {
        {
            // The same value is written under both settings, so the text is made at the call and
            // not stored with the value.
            FormatSettingsScope scope(FormatSettingsScope::Spanish());
            EXPECT_EQ(c.value.AsString(), c.spanish);
        }
        {
            FormatSettingsScope scope(FormatSettingsScope::English());
            EXPECT_EQ(c.value.AsString(), c.english);
        }
    }
}

TEST_F(VariantTest, BooleanConversions)
{
    EXPECT_TRUE(Variant(2).AsBoolean());
    EXPECT_FALSE(Variant(0).AsBoolean());
    // The fraction counts: rounding to an integer first would give 0 and so false.
    EXPECT_TRUE(Variant(0.1).AsBoolean());
    EXPECT_TRUE(Variant("TRUE").AsBoolean());
    EXPECT_FALSE(Variant("false").AsBoolean());
    EXPECT_TRUE(Variant("3").AsBoolean());
    EXPECT_FALSE(Variant().AsBoolean());
    // Just the English words are known, in any case; other text has to read as a number.
    EXPECT_THROW(Variant("si").AsBoolean(), EVariantTypeCastError);
}

TEST_F(VariantTest, EqualityRules)
{
    struct Case {
        Variant a;
        Variant b;
        bool equal;
    };
    // Null equals Null alone, while an unset value also equals 0, false and the empty text. A text
    // and a number are compared as numbers, so "7,0" equals 7, and an unreadable text is unequal
    // instead of an error. True is -1 and therefore differs from 1. Two texts are compared by
    // their full length, past an embedded NUL, and NaN differs even from NaN.
    const std::vector<Case> cases = {
        {Variant::Null(), Variant::Null(), true},
        {Variant::Null(), Variant(), false},
        {Variant::Null(), Variant(0), false},
        {Variant::Null(), Variant(""), false},
        {Variant(), Variant(), true},
        {Variant(), Variant(0), true},
        {Variant(), Variant(""), true},
        {Variant(), Variant(false), true},
        {Variant(), Variant("x"), false},
        {Variant("abc"), Variant("abc"), true},
        {Variant("abc"), Variant("ABC"), false},
        {Variant("abc"), Variant("abc "), false},
        {Variant(std::string("a\0b", 3)), Variant(std::string("a\0c", 3)), false},
        {Variant("7"), Variant(7), true},
        {Variant(7), Variant("7,0"), true},
        {Variant("x"), Variant(7), false},
        {Variant(7), Variant(7.0), true},
        {Variant(7), Variant::FromSmallint(7), true},
        {Variant::FromCurrencyCount(12345), Variant(1.2345), true},
        {Variant::FromCurrencyCount(12345), Variant::FromCurrencyCount(12346), false},
        {Variant(true), Variant(-1), true},
        {Variant(true), Variant(1), false},
        {Variant(true), Variant(true), true},
        {Variant::FromDate(2.5), Variant(2.5), true},
        {Variant(std::nan("")), Variant(std::nan("")), false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(c.a == c.b, c.equal) << "case " << i;
        // Mixed kinds must give the same answer whichever side they stand on.
        EXPECT_EQ(c.b == c.a, c.equal) << "case " << i << " reversed";
    }
}

} // namespace
