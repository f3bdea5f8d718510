/*
 * Checks two file helpers against real files in a sandbox: one makes a new temporary file from a
 * prefix, the other appends the lines of one text file to another and ends them with CR LF. The
 * normal cases are tables of parameters, run by one test body per helper. The failure tests put a
 * plain file where a folder is needed, or a folder where a file is needed, and check that nothing
 * was written. TMPDIR points into the sandbox, so the temporary files land there.
 */
#include "LogSupport.h"

#include "base/LibUtils.h"
#include "support/EnvGuard.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

namespace {

// Start is what the file name must begin with: the first three characters of Prefix, with a slash
// turned into an underscore, or "nxt" for an empty prefix. So "abcdef" gives "abc" and "../.."
// gives ".._".
struct PrefixCase {
    std::string Prefix;
    std::string Start;
};

// GoogleTest finds this by the type of its argument and uses it to show the case in its messages.
void PrintTo(const PrefixCase& c, std::ostream* os)
{
    *os << "prefix " << ::testing::PrintToString(c.Prefix);
}

class MakeTempFileNameTest : public SandboxedTest, public ::testing::WithParamInterface<PrefixCase> {
protected:
    // The member tmpdir is set when the fixture is constructed, before SetUp runs, so TMPDIR names
    // the folder before it exists. It must be made here, ahead of the test body.
    void SetUp() override { std::filesystem::create_directories(sandbox.Path() / "tmp"); }
    EnvGuard tmpdir{"TMPDIR", sandbox.File("tmp")};
};

TEST_P(MakeTempFileNameTest, NewEmptyPrivateFileNamedFromThreeCharacters)
{
    std::string first = MakeTempFileName(GetParam().Prefix);
    // The same prefix again, while the first file still exists: the part between prefix and
    // extension has to differ.
    std::string second = MakeTempFileName(GetParam().Prefix);
    ASSERT_NE(first, "");
    EXPECT_NE(first, second);
    const std::string folder = sandbox.File("tmp") + "/";
    // Must stop the test on failure, since the substr below throws for a path shorter than the
    // folder.
    ASSERT_EQ(first.rfind(folder + GetParam().Start, 0), 0u) << first;
    std::string name = first.substr(folder.size());
    // Six generated characters and the four of ".tmp" follow the start: "abc" makes 3 + 6 + 4 =
    // 13, "x" makes 11.
    EXPECT_EQ(name.size(), GetParam().Start.size() + 6 + 4) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    struct stat st {};
    ASSERT_EQ(::stat(first.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(Prefixes, MakeTempFileNameTest,
                         ::testing::Values(PrefixCase{"", "nxt"}, PrefixCase{"abcdef", "abc"}, PrefixCase{"x", "x"},
                                           PrefixCase{"a/b", "a_b"}, PrefixCase{"../..", ".._"}));

TEST(MakeTempFileNameFailureTest, NoUsableFolderGivesTheEmptyText)
{
    Sandbox sandbox;
    sandbox.Write("file", "a file where the temporary folder should be");
    EnvGuard tmpdir("TMPDIR", sandbox.File("file"));
    EXPECT_EQ(MakeTempFileName(""), "");
}

// A missing file and an empty one are different cases: nullopt means that the file is not there,
// "" that it exists with no content.
struct AppendCase {
    const char* Name;
    std::optional<std::string> Source;
    std::optional<std::string> Target;
    std::optional<std::string> Expected; // none: the target stays missing
};

void PrintTo(const AppendCase& c, std::ostream* os)
{
    *os << c.Name << ": source " << ::testing::PrintToString(c.Source) << ", target "
        << ::testing::PrintToString(c.Target);
}

class AppendTextFileTest : public SandboxedTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendTextFileTest, AppendsLinesEndedByCrLf)
{
    if (GetParam().Source)
        sandbox.Write("source", *GetParam().Source);
    if (GetParam().Target)
        sandbox.Write("target", *GetParam().Target);
    AppendTextFile(sandbox.File("source"), sandbox.File("target"));
    if (GetParam().Expected)
        EXPECT_EQ(sandbox.Read("target"), *GetParam().Expected);
    else
        EXPECT_FALSE(std::filesystem::exists(sandbox.File("target")));
}

// The sources mix LF, CR LF and a lone CR, and each of them ends one line: "a\rb\r\n\r\nc" holds
// the lines a, b, an empty one and c. A last line without an end gets one. The names become part
// of the test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendTextFileTest,
    ::testing::Values(
        AppendCase{.Name = "MissingSourceLeavesTarget",
                   .Source = std::nullopt,
                   .Target = "antes\r\n",
                   .Expected = "antes\r\n"},
        AppendCase{.Name = "MissingSourceMakesNoTarget",
                   .Source = std::nullopt,
                   .Target = std::nullopt,
                   .Expected = std::nullopt},
        AppendCase{.Name = "MissingTargetIsMade", .Source = "a\nb\n", .Target = std::nullopt, .Expected = "a\r\nb\r\n"},
        AppendCase{.Name = "AppendsAfterTheOldLines",
                   .Source = "a\r\nb",
                   .Target = "antes\r\n",
                   .Expected = "antes\r\na\r\nb\r\n"},
        AppendCase{.Name = "LoneCarriageReturnEndsALine",
                   .Source = "a\rb\r\n\r\nc",
                   .Target = std::nullopt,
                   .Expected = "a\r\nb\r\n\r\nc\r\n"},
        AppendCase{.Name = "EmptySourceMakesAnEmptyTarget", .Source = "", .Target = std::nullopt, .Expected = ""},
        AppendCase{.Name = "BytesKeptAsTheyAre",
                   .Source = "ñ\xff\t\x01 fin",
                   .Target = "",
                   .Expected = "ñ\xff\t\x01 fin\r\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(AppendTextFileFailureTest, TargetThatCannotBeOpenedReceivesNothing)
{
    Sandbox sandbox;
    sandbox.Write("source", "línea\r\n");
    sandbox.Write("blocker", "a file where a folder should be");
    std::filesystem::create_directories(sandbox.Path() / "folder");
    // Three failures in turn: the target's parent is a plain file, the target is itself a folder,
    // and the source is a folder. The last one must not leave an empty target behind.
    AppendTextFile(sandbox.File("source"), sandbox.File("blocker/target"));
    AppendTextFile(sandbox.File("source"), sandbox.File("folder"));
    AppendTextFile(sandbox.File("folder"), sandbox.File("target"));
    EXPECT_EQ(sandbox.Read("blocker"), "a file where a folder should be");
    EXPECT_TRUE(std::filesystem::is_empty(sandbox.Path() / "folder"));
    EXPECT_FALSE(std::filesystem::exists(sandbox.File("target")));
}

} // namespace
