/*
 * Checks the Windows-style registry reads that are answered from $BROWSER and from the desktop's
 * default programs. The two parsers behind such commands are tested first on plain text, then the
 * keys themselves. Reads made in this process see the suite's desktop, which has no handler for
 * http or text/html, so they can only show empty class keys. For filled ones a second desktop is
 * built and its environment handed to the shell_probe child.
 */
#include "ShellSupport.h"

#include "base/LibUtils.h"
#include "platform/system/Registry.h"
#include "platform/system/Shell.h"
#include "support/EnvGuard.h"

namespace {

using Args = std::vector<std::string>;

struct ListCase {
    // Becomes part of the test's name, so it must be unique within the table and hold only letters
    // and digits.
    const char* Name;
    std::string List;
    std::string Expected;
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.Name << " " << ::testing::PrintToString(c.List);
}

class BrowserListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(BrowserListTest, FirstEntryWithPlaceholderAsPercentOne)
{
    EXPECT_EQ(BrowserCommandFromList(GetParam().List), GetParam().Expected);
}

// Entries are split at ":" and the first that is not blank wins: ": :b '%s'" has an empty entry
// and a lone space before "b '%s'", which gives "b '%1'" with its quotes kept. "%%" shrinks to
// "%", and codes other than %s stay as written.
INSTANTIATE_TEST_SUITE_P(Cases, BrowserListTest,
                         ::testing::Values(ListCase{"Single", "firefox", "firefox"},
                                           ListCase{"Placeholder", "firefox -url %s", "firefox -url %1"},
                                           ListCase{"FirstOfSeveral", "a %s:b %s", "a %1"},
                                           ListCase{"EmptyEntriesSkipped", ": :b '%s'", "b '%1'"},
                                           ListCase{"Empty", "", ""},
                                           ListCase{"PercentSign", "x --zoom=100%% %s", "x --zoom=100% %1"},
                                           ListCase{"OtherCodesKept", "x %d %s", "x %d %1"}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct ExecCase {
    const char* Name;
    std::string Exec;
    Args Expected;
    // Index in Expected of the argument that received the file or address, or -1 when there is
    // none.
    int FileToken;
};

void PrintTo(const ExecCase& c, std::ostream* os)
{
    *os << c.Name << " " << ::testing::PrintToString(c.Exec);
}

class DesktopExecTest : public ::testing::TestWithParam<ExecCase> {};

TEST_P(DesktopExecTest, FieldCodesAreFilledOrDropped)
{
    // No case expects -2, so a call that leaves the index unset fails, even where -1 is expected.
    int fileToken = -2;
    EXPECT_EQ(ExpandDesktopExec(GetParam().Exec, "FILE", "URI", &fileToken), GetParam().Expected);
    EXPECT_EQ(fileToken, GetParam().FileToken);
}

// Dropped codes leave no empty argument behind: in "app %i %c %k %u" the address ends up at index
// 1, not 4. A code inside a longer argument is filled in place, and quotes group words but are
// removed. An unterminated quote gives an empty list rather than a partial one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopExecTest,
    ::testing::Values(ExecCase{"Uri", "firefox %u", {"firefox", "URI"}, 1},
                      ExecCase{"UriList", "firefox --new %U", {"firefox", "--new", "URI"}, 2},
                      ExecCase{"FileInsideToken", "app --file=%f -x", {"app", "--file=FILE", "-x"}, 1},
                      ExecCase{"FileList", "app %F", {"app", "FILE"}, 1},
                      ExecCase{"IconNameAndLocationDropped", "app %i %c %k %u", {"app", "URI"}, 1},
                      ExecCase{"DeprecatedCodesDropped", "app %d %D %n %N %v %m", {"app"}, -1},
                      ExecCase{"PercentSign", "app 100%% %f", {"app", "100%", "FILE"}, 2},
                      ExecCase{"QuotedProgram", "\"/opt/my app/bin\" %U", {"/opt/my app/bin", "URI"}, 1},
                      ExecCase{"NoFieldCode", "app --new", {"app", "--new"}, -1},
                      ExecCase{"Unparsable", "app \"unterminated", {}, -1}),
    [](const auto& info) { return std::string(info.param.Name); });

class RegistryTest : public ShellTest {};

TEST_F(RegistryTest, CurrentUserBrowserKeyReadsTheBrowserList)
{
    {
        EnvGuard browser("BROWSER", std::string("/usr/bin/br %s:other"));
        EXPECT_EQ(RegReadCurrentUser("Software\\classes\\http\\shell\\open\\command"), "/usr/bin/br %1");
        // Registry keys do not care about case.
        EXPECT_EQ(RegReadCurrentUser("SOFTWARE\\Classes\\HTTP\\Shell\\Open\\Command"), "/usr/bin/br %1");
    }
    // The guard's block has ended, so $BROWSER is absent again, as the fixture set it up.
    EXPECT_EQ(RegReadCurrentUser("Software\\classes\\http\\shell\\open\\command"), "");
}

TEST_F(RegistryTest, OtherKeysAreEmpty)
{
    // With a browser set, a key matched by mistake would give text instead of an empty value.
    EnvGuard browser("BROWSER", std::string("/usr/bin/br"));
    for (const char* key : {"Software\\classes\\https\\shell\\open\\command", "http\\shell\\open\\command",
                            "Software\\Microsoft\\Windows", "", "http\\shell\\open"})
        EXPECT_EQ(RegReadCurrentUser(key), "") << key;
    // The current user's key does not answer under the classes root, just as the short http key
    // above does not answer under the current user.
    for (const char* key : {"Software\\classes\\http\\shell\\open\\command", "ftp\\shell\\open\\command", ""})
        EXPECT_EQ(RegReadClassesRoot(key), "") << key;
}

TEST_F(RegistryTest, ClassesRootKeysAreEmptyWithoutDesktopHandlers)
{
    EXPECT_EQ(RegReadClassesRoot("http\\shell\\open\\command"), "");
    EXPECT_EQ(RegReadClassesRoot("htmlfile\\shell\\open\\command"), "");
}

TEST_F(RegistryTest, ClassesRootKeysGiveTheDesktopHandlersWithPlaceholder)
{
    // The desktop ignores handlers whose program is missing.
    const std::string browser = WriteRecorderScript(sandbox.Path() / "my browser" / "bin");
    // @RECORDER@ stands for this desktop's own recorder program. The second handler's path has a
    // space, so it must be quoted in the entry and in the result.
    FakeDesktop other({{"web", "x-scheme-handler/http", "@RECORDER@ --new-window %u"},
                       {"html", "text/html", "\"" + browser + "\" %i %U"}});
    // Both %u and %U turn into a quoted "%1", while %i disappears. The upper-case HTMLFILE shows
    // that case does not matter here either.
    EXPECT_EQ(RunProbe({"regread", "hkcr", "http\\shell\\open\\command"}, other.Environment()).Output,
              other.Recorder() + " --new-window \"%1\"");
    EXPECT_EQ(RunProbe({"regread", "hkcr", "HTMLFILE\\shell\\open\\command"}, other.Environment()).Output,
              "\"" + browser + "\" \"%1\"");
}

} // namespace
