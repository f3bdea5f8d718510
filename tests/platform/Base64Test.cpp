/*
 * Pins down the Base64 form the program reads and writes. A parameterized table gives Base64Decode
 * texts it must accept or refuse and checks both its result and the output string; separate tests
 * hold Base64Encode to fixed texts, then pass its output back through the decoder. The decoder is
 * strict: padding must be complete, and blanks, line breaks and the URL alphabet are refused.
 */
#include "platform/crypto/Base64.h"

#include <gtest/gtest.h>

namespace {

// Bytes counts only when Valid is true.
struct DecodeCase {
    const char* Name;
    std::string Text;
    bool Valid;
    std::string Bytes;
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.Name << " " << ::testing::PrintToString(c.Text);
}

class Base64DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Base64DecodeTable, OnlyTheCanonicalFormIsAccepted)
{
    const DecodeCase& c = GetParam();
    // Starts non-empty so that a decoder that appends to its output, or leaves it untouched on
    // refusal, fails the comparison.
    std::string bytes = "left over";
    EXPECT_EQ(Base64Decode(c.Text, bytes), c.Valid);
    // A refused text leaves nothing half-decoded behind.
    EXPECT_EQ(bytes, c.Valid ? c.Bytes : std::string());
}

// Padding drops the low bits of the last character, and these must be zero: g is 32 (100000), so
// Zg== drops four zeros and gives f, while h is 33 (100001), so Zh== is refused. Texts holding a
// NUL need an explicit length, or they would end there.
INSTANTIATE_TEST_SUITE_P(
    Texts, Base64DecodeTable,
    ::testing::Values(
        DecodeCase{"Empty", "", true, ""}, DecodeCase{"TwoPaddingSigns", "Zg==", true, "f"},
        DecodeCase{"OnePaddingSign", "Zm8=", true, "fo"}, DecodeCase{"NoPadding", "Zm9vYmFy", true, "foobar"},
        DecodeCase{"EveryAlphabetCharacter", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", true,
                   std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97"
                               "\x61\x96\x9b\x71\xd7\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf"
                               "\xc3\x1c\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf",
                               48)},
        DecodeCase{"ZeroAndHighBytes", "AP/+", true, std::string("\0\xff\xfe", 3)},
        DecodeCase{"LengthNotAMultipleOfFour", "Zm9vY", false, ""}, DecodeCase{"PaddingLeftOut", "Zg", false, ""},
        DecodeCase{"PaddingCut", "Zg=", false, ""}, DecodeCase{"OnlyPadding", "====", false, ""},
        DecodeCase{"ThreePaddingSigns", "Z===", false, ""}, DecodeCase{"PaddingInTheMiddle", "Zg==Zm8=", false, ""},
        DecodeCase{"DataAfterPadding", "Zm=v", false, ""}, DecodeCase{"DroppedBitsSetUnderTwoSigns", "Zh==", false, ""},
        DecodeCase{"DroppedBitsSetUnderOneSign", "Zm9=", false, ""}, DecodeCase{"UrlAlphabetMinus", "Zm-v", false, ""},
        DecodeCase{"UrlAlphabetUnderscore", "Zm_v", false, ""}, DecodeCase{"HighByte", "Zm9\x80", false, ""},
        DecodeCase{"NulByte", std::string("Zm9\0", 4), false, ""}, DecodeCase{"LeadingBlank", " Zm9v", false, ""},
        DecodeCase{"TrailingBlank", "Zm9v ", false, ""}, DecodeCase{"BlankInside", "Zm9v Zm9v", false, ""},
        DecodeCase{"LineBreakAtTheEnd", "Zm9v\n", false, ""}, DecodeCase{"CrLfInside", "Zm9v\r\nZm9v", false, ""},
        DecodeCase{"TabPadsTheLength", "Zm9\t", false, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Base64, EncodeGivesTheStandardFormWithoutBreaks)
{
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("foo"), "Zm9v");
    // The bits 11111011 11111111 split into 62, 63 and, filled up with two zeros, 60: the
    // characters +, / and 8.
    EXPECT_EQ(Base64Encode(std::string("\xfb\xff", 2)), "+/8=");
    const std::string encoded = Base64Encode(std::string(300, 'x'));
    EXPECT_EQ(encoded.size(), 400u);
    EXPECT_EQ(encoded.find_first_of("\r\n "), std::string::npos);
}

// What is encoded decodes to the same bytes, for every length remainder and
// every byte value.
TEST(Base64, EveryByteTextSurvivesTheRoundTrip)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // Lengths 0 to 8 go one by one, then in steps of 37, which is one more than a multiple of
    // three, so the remainder keeps changing.
    for (std::size_t length = 0; length <= all.size(); length += (length < 8 ? 1 : 37)) {
        const std::string bytes = all.substr(all.size() - length);
        std::string decoded;
        ASSERT_TRUE(Base64Decode(Base64Encode(bytes), decoded)) << length;
        EXPECT_EQ(decoded, bytes) << length;
    }
}

} // namespace
