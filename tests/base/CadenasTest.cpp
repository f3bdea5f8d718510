/*
 * Checks the text helpers: splitting, filtering by character set, padding of numbers and fields,
 * and XML escaping. Each function is called directly with literal input, mostly from tables, and
 * no state passes from one test to the next. The cases lean on the edges: empty text, a separator
 * at either end, text longer than the wanted width, and bytes outside ASCII.
 */
#include "base/cadenas.h"
#include "support/ListTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitToList, PartsBetweenSeparators)
{
    // A separator ends a part, so "a-" gives one part and "-" gives one empty part. An empty
    // separator leaves the text whole. In "aXXYb" the search must try the second X after the first
    // fails to start "XY".
    const struct {
        const char* text;
        const char* separator;
        std::vector<std::string> parts;
    } cases[] = {
        {"", "-", {}},
        {"a-", "-", {"a"}},
        {"-a", "-", {"", "a"}},
        {"a--b", "-", {"a", "", "b"}},
        {"-", "-", {""}},
        {"--", "-", {"", ""}},
        {"a;b", "", {"a;b"}},
        {"aXYbXY", "XY", {"a", "b"}},
        {"aXybXY", "XY", {"aXyb"}}, // exact case
        {"aXXYb", "XY", {"aX", "b"}},
        {"ABC-1234-5678-9ABC", "-", {"ABC", "1234", "5678", "9ABC"}},
    };
    for (const auto& c : cases) {
        auto list = SplitToList(c.text, c.separator);
        ASSERT_TRUE(list);
        EXPECT_EQ(ListTexts(*list), c.parts) << '"' << c.text << "\" at \"" << c.separator << '"';
        EXPECT_FALSE(list->OwnsObjects());
    }
}

TEST(KeepChars, KeepsOnlyMembersOfTheSet)
{
    EXPECT_EQ(KeepChars(" 12 345\r\n", DigitChars()), "12345");
    EXPECT_EQ(KeepChars("d41d8cd9-8f00 B204\r\n", AlphaNumChars()), "d41d8cd98f00B204");
    EXPECT_EQ(KeepChars("año", AlphaNumChars()), "ao");
    // The explicit lengths keep the zero byte, at which a plain literal would end.
    EXPECT_EQ(KeepChars(std::string("a\0b", 3), CharSetOf(std::string("\0", 1))), std::string("\0", 1));
    // The only digit is the last of 70,000 characters, beyond what a 16-bit length can count.
    std::string longText(70000, 'x');
    longText.back() = '7';
    EXPECT_EQ(KeepChars(longText, DigitChars()), "7");
}

TEST(FormatFloatRight, PadsOnTheLeftToTheFormatsLength)
{
    TFormatSettings es;
    TFormatSettings en;
    en.ThousandSeparator = ',';
    en.DecimalSeparator = '.';
    // The format has 11 characters, so "1.234.567" with its 9 gets two blanks. "#" shows no digit
    // for zero, which leaves 11 blanks.
    const struct {
        long double value;
        const TFormatSettings* settings;
        const char* expected;
    } cases[] = {
        {0, &es, "           "},   {1234567, &es, "  1.234.567"},      {1234567, &en, "  1,234,567"},
        {999, &es, "        999"}, {1234567890, &es, "1.234.567.890"}, // longer, not cut
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloatRight("###,###,###", c.value, *c.settings), c.expected);
}

TEST(PadLeftAndPadFields, FillOnTheLeftWithoutCutting)
{
    EXPECT_EQ(PadLeft('0', "1234", 3), "1234");
    EXPECT_EQ(PadLeft('0', "7", 3), "007");
    EXPECT_EQ(PadLeft(' ', "", 2), "  ");
    EXPECT_EQ(PadLeft('0', "7", -5), "7");
    // An empty field inside the text is filled to "000", but a separator at the end opens no
    // further field and is dropped: "1.2." gives "001.002".
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"1.2.3.4", "001.002.003.004"},
        {"1.1234", "001.1234"},
        {"1..3", "001.000.003"},
        {"1.2.", "001.002"},
        {".5", "000.005"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PadFields(c.text, ".", "0", 3), c.expected) << c.text;
    // One place is missing in each field, so just the "x" of the filler is used.
    EXPECT_EQ(PadFields("1::2", "::", "xyz", 2), "x1::x2");
}

TEST(XmlEscape, FiveEntitiesBothWays)
{
    const struct {
        const char* plain;
        const char* escaped;
    } cases[] = {
        {"a<b & c", "a&lt;b &amp; c"},
        {"it's \"x\" > y", "it&apos;s &quot;x&quot; &gt; y"},
        {"&amp;", "&amp;amp;"},
        {"\x01\xf1", "\x01\xf1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlEscape(c.plain), c.escaped);
        EXPECT_EQ(XmlUnescape(c.escaped), c.plain);
    }
    // Replaced text is not scanned again; a second pass would turn this into "<".
    EXPECT_EQ(XmlUnescape("&amp;lt;"), "&lt;");
    EXPECT_EQ(XmlUnescape("&amp;amp;"), "&amp;");
    // Numeric references, upper-case names and entities without a semicolon stay as they are.
    EXPECT_EQ(XmlUnescape("&#60; &LT; &lt &"), "&#60; &LT; &lt &");
    // Unescaping the escaped text always gives the text back.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    all += "&amp;&lt;&quot;";
    EXPECT_EQ(XmlUnescape(XmlEscape(all)), all);
}

} // namespace
