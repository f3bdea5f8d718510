/*
 * Checks the command-line lookups, the path and file-size helpers, decimal rounding, the version
 * and serial parsers, and the creation and release of the global InfoProg. Most tests walk a table
 * of cases and print the failing input. The argument list and the floating-point rounding mode
 * outlive a single test, so the fixture empties the first and the tests that depend on the second
 * set it themselves. Tests that need files write them into a sandbox folder.
 */
#include "base/aplicacion.h"

#include "platform/system/CommandLine.h"
#include "platform/system/FileVersion.h"
#include "support/ElfBuilder.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

// Sets the argument list for one test and empties it afterwards.
class CommandLineTest : public ::testing::Test {
protected:
    // Puts a program path in front as argument zero, which the lookups skip; an empty args
    // therefore means a program started without arguments.
    void Args(std::vector<std::string> args)
    {
        args.insert(args.begin(), "/opt/gestor/gestor-descargas");
        SetCommandLine(std::move(args));
    }
    void TearDown() override { SetCommandLine({}); }
};

TEST_F(CommandLineTest, GetParamValueTakesTheFirstArgumentStartingWithTheName)
{
    // The name is compared without regard to case, and the value is what follows the first "=" of
    // the first argument that starts with it: "FICHERO=a/b=c.zip" gives "a/b=c.zip". "SNX" matches
    // SN but has no "=", so the result is empty. An empty name matches the first argument.
    const struct {
        std::vector<std::string> args;
        const char* name;
        const char* expected;
    } cases[] = {
        {{"SN=AB-12", "sn=XY"}, "SN", "AB-12"},
        {{"sn=xy-1"}, "SN", "xy-1"},
        {{"SNX"}, "SN", ""},
        {{}, "SN", ""},
        {{"DIRX=1", "DIR=/x"}, "DIR", "1"}, // a prefix match ends the search
        {{"DIR", "DIR=/x"}, "DIR", ""},
        {{"FICHERO=a/b=c.zip"}, "fichero", "a/b=c.zip"},
        {{"S"}, "SN", ""}, // shorter than the name
        {{"xSN=1"}, "SN", ""},
        {{"a=1"}, "", "1"},
    };
    for (const auto& c : cases) {
        Args(c.args);
        EXPECT_EQ(GetParamValue(c.name), c.expected) << c.name << " among " << testing::PrintToString(c.args);
    }
}

TEST_F(CommandLineTest, HasParamLooksInsideEveryArgument)
{
    // The text is searched inside one argument at a time and without regard to case: "CATALOGO=1"
    // holds "log", but "LO" and "G" are not joined. An empty text is never found.
    const struct {
        std::vector<std::string> args;
        const char* text;
        bool expected;
    } cases[] = {
        {{"c:\\blog\\a.txt"}, "LOG", true}, {{"/Log"}, "LOG", true}, {{"CATALOGO=1"}, "log", true},
        {{"SN=1", "x"}, "LOG", false},      {{}, "LOG", false},      {{"anything"}, "", false},
        {{"LO", "G"}, "LOG", false},
    };
    for (const auto& c : cases) {
        Args(c.args);
        EXPECT_EQ(HasParam(c.text), c.expected) << c.text << " in " << testing::PrintToString(c.args);
    }
    // The program's own path is not an argument.
    SetCommandLine(std::vector<std::string>{"/home/blog/prog"});
    // "blog" contains "log", so a search that included argument zero would answer true here.
    EXPECT_FALSE(HasParam("LOG"));
}

TEST_F(CommandLineTest, ManyArgumentsWithoutAMatch)
{
    std::vector<std::string> args;
    args.reserve(301);
    for (int i = 0; i < 300; ++i)
        args.push_back("ARG" + std::to_string(i) + "=x");
    Args(args);
    EXPECT_EQ(GetParamValue("SN"), "");
    EXPECT_FALSE(HasParam("LOG"));
    // The match is now the last of 301 arguments, so the search has to reach the end of the list.
    args.emplace_back("log");
    Args(args);
    EXPECT_TRUE(HasParam("LOG"));
}

TEST_F(CommandLineTest, ProgramDirIsArgumentZerosFolder)
{
    SetCommandLine(std::vector<std::string>{"/opt/prog/x"});
    EXPECT_EQ(ProgramDir(), "/opt/prog/");
    // A path of 504 characters must come back whole; cutting off the final "x" leaves the folder
    // with its closing slash.
    const std::string deep = "/" + std::string(300, 'd') + "/" + std::string(200, 'e') + "/x";
    SetCommandLine(std::vector<std::string>{deep});
    EXPECT_EQ(ProgramDir(), deep.substr(0, deep.size() - 1));
    // Without an argument zero the folder is taken from ProgramFilePath(), up to and including its
    // last slash.
    SetCommandLine({});
    EXPECT_EQ(ProgramDir(), ProgramFilePath().substr(0, ProgramFilePath().rfind('/') + 1));
}

TEST(Aplicacion, ValueAfter)
{
    // The split is at the first separator, so "SN=1=2" gives "1=2". A missing or empty separator
    // gives the empty text, and the separator's case counts.
    const struct {
        const char* text;
        const char* separator;
        const char* expected;
    } cases[] = {
        {"SN=1=2", "=", "1=2"}, {"SN", "=", ""}, {"SN=", "=", ""},
        {"a::b", "::", "b"},    {"a=b", "", ""}, {"aXb", "x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueAfter(c.text, c.separator), c.expected) << c.text;
}

TEST(Aplicacion, IncludeBackslashAndSlash)
{
    // Both functions must give the same result: a slash is added only where none ends the path.
    // The empty path stays empty, as a slash would turn it into the root folder.
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {{"/", "/"}, {"", ""}, {"a/b", "a/b/"}, {"/home/x/", "/home/x/"}, {"../DESCARGAS", "../DESCARGAS/"}};
    for (const auto& c : cases) {
        EXPECT_EQ(IncludeBackslash(c.path), c.expected);
        EXPECT_EQ(IncludeSlash(c.path), c.expected);
    }
}

class FileSizeTest : public SandboxedTest {};

TEST_F(FileSizeTest, SizeOfFilesFoldersAndMissingPaths)
{
    sandbox.Write("five", "12345");
    sandbox.Write("empty", "");
    std::filesystem::create_directory(sandbox.Path() / "folder");
    {
        // Five thousand million bytes, sparse.
        std::ofstream big(sandbox.File("big"), std::ios::binary);
        // Seeking to the last position and writing one byte sets the length to 5,000,000,000,
        // which is more than 32 bits can hold.
        big.seekp(5000000000LL - 1);
        big.put('x');
    }
    EXPECT_EQ(GetFileSize64(sandbox.File("five")), 5);
    EXPECT_EQ(GetFileSize64(sandbox.File("empty")), 0);
    EXPECT_EQ(GetFileSize64(sandbox.File("big")), 5000000000LL);
    // A folder, a missing file, a path below a plain file and the empty path all give 0, so
    // callers cannot tell a failure from an empty file by the size.
    EXPECT_EQ(GetFileSize64(sandbox.File("folder")), 0);
    EXPECT_EQ(GetFileSize64(sandbox.File("missing")), 0);
    EXPECT_EQ(GetFileSize64(sandbox.File("five/x")), 0);
    EXPECT_EQ(GetFileSize64(""), 0);
}

TEST(RoundDecimals, HalvesAwayFromZeroOnTheDoublesValue)
{
    // The expected values assume rounding to nearest, so the mode is set here and not inherited
    // from an earlier test.
    std::fesetround(FE_TONEAREST);
    // Exact halves separate this rule from rounding to even: 2.5 gives 3 and -2.5 gives -3, where
    // rounding to even would give 2 and -2. 0.125 is exact in binary, so it is a true half at two
    // decimals and gives 0.13.
    const struct {
        std::uint16_t decimals;
        long double value;
        double expected;
    } cases[] = {
        {2, 1.234L, 1.23}, {2, -1.236L, -1.24}, {2, 0.125L, 0.13},   {0, 0.4999L, 0},
        {0, 2.5L, 3},      {0, -2.5L, -3},      {0, 3.5L, 4},        {2, 1.005L, 1}, // 100.49999...
        {2, 1.235L, 1.24}, {0, 0, 0},           {3, 2.0005L, 2.001}, {1, -0.05L, -0.1},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(static_cast<double>(RoundDecimals(c.decimals, c.value)), c.expected)
            << static_cast<double>(c.value) << " to " << c.decimals;
    }
}

TEST(RoundDecimals, FailuresGiveTheValueBack)
{
    // 9.3e18 lies just above the largest signed 64-bit integer, about 9.22e18, even before it is
    // scaled for two decimals.
    const long double values[] = {1e300L, -1e300L, 9.3e18L, std::numeric_limits<long double>::infinity()};
    for (long double v : values)
        EXPECT_EQ(RoundDecimals(2, v), v) << static_cast<double>(v);
    // NaN compares unequal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(RoundDecimals(2, std::numeric_limits<long double>::quiet_NaN())));
    EXPECT_EQ(RoundDecimals(400, 1.5L), 1.5L); // the power itself overflows
    // Infinity times zero would be NaN, so zero needs its own check with an overflowing power.
    EXPECT_EQ(RoundDecimals(400, 0.0L), 0.0L);
}

// Counts its living instances in the caller's variable, which must outlive them; a count above
// zero after the call means a leak.
struct Counted : TObject {
    explicit Counted(int& alive) : alive(alive) { ++alive; }
    ~Counted() override { --alive; }
    int& alive;
};

TEST(FreeListWithObjects, FreesEveryObjectAndTheList)
{
    // Each object must be freed exactly once whether or not the list owns its objects, and the row
    // without an object must do no harm.
    for (bool owns : {false, true}) {
        int alive = 0;
        auto* list = new TStringList(owns);
        list->AddObject("a", new Counted(alive));
        list->Add("no object");
        list->AddObject("c", new Counted(alive));
        FreeListWithObjects(list);
        EXPECT_EQ(alive, 0) << "owning list: " << owns;
    }
    int alive = 0;
    // The list can also be handed over as a unique_ptr; its objects must be freed just the same.
    auto list = std::make_unique<TStringList>();
    list->AddObject("a", new Counted(alive));
    FreeListWithObjects(std::move(list));
    EXPECT_EQ(alive, 0);
    FreeListWithObjects(static_cast<TStringList*>(nullptr));
}

class VersionTextTest : public SandboxedTest {};

TEST_F(VersionTextTest, FourNumbersOrTheEmptyText)
{
    ElfBuilder elf;
    // The version is read from this section of an ELF file. A file that is not ELF, or does not
    // exist, gives the empty text and no error.
    elf.sections.push_back({".gd_version", elf.Version({2, 4, 8, 11})});
    sandbox.Write("prog", elf.Bytes());
    EXPECT_EQ(GetFileVersionText(sandbox.File("prog")), "2.4.8.11");
    sandbox.Write("plain", "not a program");
    EXPECT_EQ(GetFileVersionText(sandbox.File("plain")), "");
    EXPECT_EQ(GetFileVersionText(sandbox.File("missing")), "");
    // The test program carries no version section.
    EXPECT_EQ(GetProgramVersionText(), "");
}

TEST(InfoProg, SetVersionReadsFourWholeNumbers)
{
    // The first three numbers each end at a dot and the build takes all that remains. A number
    // whose dot is missing, or whose text is not an integer, becomes 1: "1.2.3" has no third dot,
    // so the release is 1 and the build 3, while "1.2.3.4.5" leaves "4.5" for the build, which
    // gives 1.
    const struct {
        const char* text;
        std::array<std::int32_t, 4> expected;
    } cases[] = {
        {"01.00.00.00", {1, 0, 0, 0}},
        {"2.4.8.11", {2, 4, 8, 11}},
        {"1.x.3.4", {1, 1, 3, 4}},
        {"7", {1, 1, 1, 7}},
        {"", {1, 1, 1, 1}},
        {"1.2", {1, 1, 1, 2}}, // the second dot is missing: 2 remains for the build
        {"1.2.3", {1, 2, 1, 3}},
        {"1.2.3.4.5", {1, 2, 3, 1}},
        {"$A. 2.-3.0x10", {10, 2, -3, 16}},
        {"1..3.4", {1, 1, 3, 4}},
    };
    for (const auto& c : cases) {
        TInfoProg info;
        info.SetVersion(c.text);
        EXPECT_EQ((std::array{info.VersionMajor, info.VersionMinor, info.VersionRelease, info.VersionBuild}),
                  c.expected)
            << '"' << c.text << '"';
    }
}

TEST(InfoProg, StartAndEndOfTheUnit)
{
    // Starts from the wrong mode on purpose: only StartAplicacion can then have set the rounding
    // to nearest that is checked below.
    std::fesetround(FE_UPWARD);
    StartAplicacion();
    ASSERT_NE(InfoProg, nullptr);
    EXPECT_EQ(InfoProg->ShortName, "");
    EXPECT_EQ(InfoProg->Name, "");
    EXPECT_FALSE(InfoProg->TradeName.empty());
    EXPECT_EQ(
        (std::array{InfoProg->VersionMajor, InfoProg->VersionMinor, InfoProg->VersionRelease, InfoProg->VersionBuild}),
        (std::array{1, 0, 0, 0}));
    EXPECT_EQ(InfoProg->PhoneText, InfoProg->Phone);
    EXPECT_EQ(InfoProg->FaxText, InfoProg->Fax);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(RoundDecimals(0, 2.4L), 2.0L);
    EndAplicacion();
    EXPECT_EQ(InfoProg, nullptr);
}

TEST(Serial, FourGroupsOrNone)
{
    // The groups are filled only when the text has exactly four parts; otherwise all four stay
    // empty. A dash at the end closes the last part without adding one, so "ABC-1-2-3-" still has
    // four. Blanks and letter case are kept.
    const struct {
        std::string serial;
        std::array<std::string, 4> groups;
    } cases[] = {
        {"ABC-1234-5678-9ABC", {"ABC", "1234", "5678", "9ABC"}},
        {"ABC-1234-5678", {"", "", "", ""}},
        {"A-B-C-D-E", {"", "", "", ""}},
        {"ABC--5678-9", {"ABC", "", "5678", "9"}},
        {"ABC-1-2-3-", {"ABC", "1", "2", "3"}},
        {"-A-B-C", {"", "A", "B", "C"}},
        {" abc-1-2-3 ", {" abc", "1", "2", "3 "}},
        {"", {"", "", "", ""}},
        {"---", {"", "", "", ""}},
        {"----", {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        TSerial serial(c.serial);
        EXPECT_EQ(serial.Serial, c.serial);
        EXPECT_EQ((std::array{serial.Group1, serial.Group2, serial.Group3, serial.Group4}), c.groups)
            << '"' << c.serial << '"';
    }
}

TEST(Serial, LongTextsAreCutTo255)
{
    const std::string long300(300, 'x');
    TSerial serial(long300);
    EXPECT_EQ(serial.Serial, long300.substr(0, 255));
    // The serial is cut before it is split.
    TSerial fits(std::string(249, 'a') + "-b-c-d");
    // 249 letters and the six characters "-b-c-d" make exactly 255, so nothing is lost.
    EXPECT_EQ(fits.Group1.size(), 249u);
    EXPECT_EQ(fits.Group4, "d");
    // After 250 letters only "-b-c-" still fits. The closing dash adds no part, which leaves three
    // parts and therefore no groups.
    TSerial cut(std::string(250, 'a') + "-b-c-dddd");
    EXPECT_EQ(cut.Serial, std::string(250, 'a') + "-b-c-");
    EXPECT_EQ(cut.Group1, "");
}

} // namespace
