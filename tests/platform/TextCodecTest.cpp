/*
 * Checks that text is shown as it is when it is valid UTF-8 and is otherwise read byte by byte as
 * Windows-1252, so that what is shown is valid UTF-8 either way.
 */
#include "platform/text/TextCodec.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCodec, ValidUtf8IsKeptAsItIs)
{
    // The length is given for the last text, as the constructor would otherwise stop at its NUL.
    const std::string texts[] = {
        "",
        "plain ASCII",
        "Descarga en curso: año, camión",
        "\xe2\x82\xac 5",   // euro sign
        "\xf0\x9f\x98\x80", // 4-byte form
        std::string("a\0b", 3),
    };
    for (const std::string& t : texts) {
        EXPECT_TRUE(IsValidUtf8(t)) << t;
        EXPECT_EQ(DisplayText(t), t);
    }
}

TEST(TextCodec, OtherBytesAreReadAsWindows1252)
{
    // The last row holds a good pair, c3 b1, but the lone f1 spoils the whole text, so no part is
    // read as UTF-8: c3 becomes Ã, b1 becomes ± and f1 becomes ñ.
    const struct {
        std::string server;
        std::string display;
    } cases[] = {
        {"a\xf1o", "año"},     {"cami\xf3n", "camión"},
        {"\x80 100", "€ 100"}, {"\x93quoted\x94", "\xe2\x80\x9cquoted\xe2\x80\x9d"},
        {"\x81", "\xc2\x81"}, // unassigned: its C1 code point
        {"\xff", "ÿ"},         {"mixed \xc3\xb1 and \xf1", "mixed \xc3\x83\xc2\xb1 and ñ"}, // not valid as a whole
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(IsValidUtf8(c.server));
        EXPECT_EQ(DisplayText(c.server), c.display);
        EXPECT_TRUE(IsValidUtf8(DisplayText(c.server)));
    }
}

TEST(TextCodec, MalformedUtf8IsRejected)
{
    const std::string bad[] = {
        "\xc0\xaf",         // overlong "/"
        "\xe0\x80\xaf",     // overlong
        "\xed\xa0\x80",     // surrogate
        "\xf4\x90\x80\x80", // beyond U+10FFFF
        "\xf5\x80\x80\x80",
        "\xc3", // cut short
        "\xe2\x82",
        "\x80",
        "\xc3\x28",
    };
    for (const std::string& b : bad)
        EXPECT_FALSE(IsValidUtf8(b)) << testing::PrintToString(b);
}

} // namespace
