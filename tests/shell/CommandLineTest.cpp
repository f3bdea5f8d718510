/*
 * Checks that SplitCommandLine reads a line by the Windows quoting rules and that JoinCommandLine
 * writes lines which split back into the same arguments. Splitting is first pinned down by fixed
 * cases, and the joining tests then use it as their judge, so a fault in splitting can make both
 * groups fail. The last test looks at the text given for system error codes.
 */
#include "platform/system/Process.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

struct SplitCase {
    const char* Name;
    std::string Line;
    Args Expected;
};

// PrintToString shows the line in quotes with tabs and backslashes escaped, so blanks at its ends
// can be seen in a failure.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.Name << " " << ::testing::PrintToString(c.Line);
}

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsAsAWindowsProgramDoes)
{
    EXPECT_EQ(SplitCommandLine(GetParam().Line), GetParam().Expected) << "line: " << GetParam().Line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLineTest,
    ::testing::Values(SplitCase{"Plain", "prog a b c", {"prog", "a", "b", "c"}},
                      SplitCase{"ExtraBlanksAndTabs", "  prog \t a   b\t", {"prog", "a", "b"}},
                      SplitCase{"Empty", "", {}}, SplitCase{"OnlyBlanks", " \t ", {}},
                      SplitCase{"QuotedProgramWithBlanks",
                                "\"C:\\Program Files\\x.exe\" -url \"http://a b\"",
                                {"C:\\Program Files\\x.exe", "-url", "http://a b"}},
                      SplitCase{"ProgramKeepsBackslashes", "C:\\dir\\prog.exe x", {"C:\\dir\\prog.exe", "x"}},
                      SplitCase{"ProgramBackslashBeforeQuoteIsPlain", "\"C:\\dir\\\" x", {"C:\\dir\\", "x"}},
                      SplitCase{"ProgramQuotesJoinTheirText", "\"a b\"c d", {"a bc", "d"}},
                      SplitCase{"QuotedArgument", "prog \"a b\" c", {"prog", "a b", "c"}},
                      SplitCase{"QuotesInsideAnArgument", "prog a\"b c\"d", {"prog", "ab cd"}},
                      SplitCase{
                          "BackslashesWithoutQuoteArePlain", "prog a\\\\b \\\\\\\\", {"prog", "a\\\\b", "\\\\\\\\"}},
                      SplitCase{"EscapedQuote", "prog a\\\"b", {"prog", "a\"b"}},
                      SplitCase{"TwoBackslashesThenQuote", "prog a\\\\\"b c\"", {"prog", "a\\b c"}},
                      SplitCase{"ThreeBackslashesThenQuote", "prog a\\\\\\\"b", {"prog", "a\\\"b"}},
                      SplitCase{"BackslashEndsQuotedArgument", "prog \"a\\\\\" b", {"prog", "a\\", "b"}},
                      SplitCase{"DoubledQuoteInsideQuotes", "prog \"a\"\"b\"", {"prog", "a\"b"}},
                      SplitCase{"EmptyQuotedArgument", "prog \"\" x", {"prog", "", "x"}},
                      SplitCase{"UnterminatedQuote", "prog \"a b", {"prog", "a b"}},
                      SplitCase{"ShellCharactersArePlain",
                                "prog ; rm -rf $(x) `y` | z > w",
                                {"prog", ";", "rm", "-rf", "$(x)", "`y`", "|", "z", ">", "w"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(JoinCommandLineTest, EveryArgumentComesBackUnchanged)
{
    // The empty argument must survive as one of its own, and backslashes at the end must not
    // escape a closing quote added around them.
    const Args arguments{"/opt/my prog/bin", "",   "a b",    "a\"b", "a\\",  "a\\\"",          "\\\\server\\share\\",
                         "tab\there",        "\"", "\\\"\\", "%1",   "-url", "quote at end\"", "\\"};
    EXPECT_EQ(SplitCommandLine(JoinCommandLine(arguments)), arguments) << JoinCommandLine(arguments);
}

// Every mix of letters, blanks, tabs, quotes and backslashes, from a fixed
// seed so that a failure repeats.
TEST(JoinCommandLineTest, RandomMixesOfQuotesBlanksAndBackslashesComeBackUnchanged)
{
    std::mt19937 random(20240517);
    const char alphabet[] = {'a', ' ', '\t', '"', '\\', '%'};
    for (int round = 0; round < 3000; ++round) {
        // The program name stays plain because the first word is read by other rules, under which
        // it cannot carry a quote.
        Args arguments{"prog"};
        int count = static_cast<int>(random() % 4) + 1;
        for (int i = 0; i < count; ++i) {
            std::string argument;
            // Lengths run from 0 to 6, so empty arguments turn up among the one to four of a
            // round.
            int length = static_cast<int>(random() % 7);
            for (int j = 0; j < length; ++j)
                argument += alphabet[random() % sizeof alphabet];
            arguments.push_back(argument);
        }
        ASSERT_EQ(SplitCommandLine(JoinCommandLine(arguments)), arguments) << JoinCommandLine(arguments);
    }
}

TEST(JoinCommandLineTest, QuotesOnlyWhatMustBeQuoted)
{
    EXPECT_EQ(JoinCommandLine({"prog", "plain", "C:\\dir\\", "two words", ""}),
              "prog plain C:\\dir\\ \"two words\" \"\"");
}

TEST(SystemErrorTextTest, EndsWithoutFullStopOrLineEnd)
{
    EXPECT_EQ(SystemErrorText(2), "No such file or directory");
    std::string text = SystemErrorText(13);
    // Calling back() on an empty string is undefined, so the test stops here if there is no text.
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.');
    EXPECT_NE(text.back(), '\n');
}

} // namespace
