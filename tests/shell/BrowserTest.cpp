#include "ShellSupport.h"

#include "base/LibUtils.h"
#include "platform/Process.h"

#include <chrono>
#include <random>
#include <thread>

namespace {

using Args = std::vector<std::string>;

struct CommandCase {
    const char* Name;
    std::string Browser;
    std::string Url;
    Args Expected;
};

class BrowserCommandLineTest : public ::testing::TestWithParam<CommandCase> {};

// The command is checked by how the program will read it: the address must
// be exactly one argument, whatever it holds.
TEST_P(BrowserCommandLineTest, TheAddressIsExactlyOneArgument)
{
    std::string line = BrowserCommandLine(GetParam().Browser, GetParam().Url);
    EXPECT_EQ(SplitCommandLine(line), GetParam().Expected) << "command: " << line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserCommandLineTest,
    ::testing::Values(
        CommandCase{"QuotedProgramAndQuotedPlaceholder", "\"/opt/fx/firefox\" -url \"%1\"", "http://a/b",
                    {"/opt/fx/firefox", "-url", "http://a/b"}},
        CommandCase{"NoPlaceholderAppends", "/usr/bin/br --new", "http://a/b c", {"/usr/bin/br", "--new", "http://a/b c"}},
        CommandCase{"BarePlaceholderIsQuoted", "br %1", "http://a/b c", {"br", "http://a/b c"}},
        CommandCase{"QuoteInAddressIsEncoded", "br %1", "http://x/\"q\" -evil", {"br", "http://x/%22q%22 -evil"}},
        CommandCase{"QuoteInsideQuotedPlaceholder", "br \"%1\"", "http://x/a\" \"b", {"br", "http://x/a%22 %22b"}},
        CommandCase{"PlaceholderInsideAnOption", "br --url=%1", "http://x/a b", {"br", "--url=http://x/a b"}},
        CommandCase{"PlaceholderAmongQuotedText", "br \"-url %1\"", "http://x/a", {"br", "-url http://x/a"}},
        CommandCase{"EveryPlaceholderTakesTheAddress", "br %1 \"%1\"", "http://x/ y", {"br", "http://x/ y", "http://x/ y"}},
        CommandCase{"TrailingBackslashInQuotedPlaceholder", "br \"%1\" next", "http://x/a\\", {"br", "http://x/a\\", "next"}},
        CommandCase{"TrailingBackslashInBarePlaceholder", "br %1 next", "http://x/a\\", {"br", "http://x/a\\", "next"}},
        CommandCase{"TrailingBackslashAppended", "br", "http://x/a b\\", {"br", "http://x/a b\\"}},
        CommandCase{"BackslashBeforeQuoteInAddress", "br %1", "http://x/a\\\"b c", {"br", "http://x/a\\%22b c"}},
        CommandCase{"BackslashesBeforeBarePlaceholder", "br C:\\dir\\%1", "http://x/a b", {"br", "C:\\dir\\http://x/a b"}},
        CommandCase{"UnterminatedQuoteInCommand", "br \"-profile x", "http://x/a b", {"br", "-profile x", "http://x/a b"}},
        CommandCase{"PlaceholderInAddressIsNotReplaced", "br %1", "http://x/?q=%1", {"br", "http://x/?q=%1"}},
        CommandCase{"TabsAndBlanks", "br %1", "http://x/a\tb  c", {"br", "http://x/a\tb  c"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Any address, in any browser command, stays exactly one argument.
TEST(BrowserCommandLineRandomTest, AddressIsAlwaysOneArgument)
{
    std::mt19937 random(7);
    const char letters[] = {'a', ' ', '\t', '"', '\\', '%', '1'};
    const std::vector<std::string> browsers{"br %1", "br \"%1\"", "br", "\"/opt/b r/x\" -url \"%1\" end",
                                            "br x\\%1", "br \"x\\%1\\\"\"", "br \"open", "br %1\\\" y"};
    for (int round = 0; round < 3000; ++round) {
        std::string url = "http://x/";
        int length = static_cast<int>(random() % 8);
        for (int j = 0; j < length; ++j)
            url += letters[random() % sizeof letters];
        std::string expected;
        for (char c : url)
            expected += c == '"' ? std::string("%22") : std::string(1, c);
        for (const std::string& browser : browsers) {
            std::string line = BrowserCommandLine(browser, url);
            Args withAddress = SplitCommandLine(line);
            Args withMarker = SplitCommandLine(BrowserCommandLine(browser, "http://MARK"));
            ASSERT_EQ(withAddress.size(), withMarker.size()) << browser << " | " << line;
            for (std::size_t i = 0; i < withMarker.size(); ++i) {
                std::string want = withMarker[i];
                for (std::size_t at; (at = want.find("http://MARK")) != std::string::npos;)
                    want.replace(at, 11, expected);
                ASSERT_EQ(withAddress[i], want) << browser << " | " << line;
            }
        }
    }
}

class OpenInBrowserTest : public ShellTest {};

TEST_F(OpenInBrowserTest, BrowserListWithPlaceholderGetsOptionAndAddress)
{
    setenv("BROWSER", (SuiteDesktop().Recorder() + " -url \"%s\":/bin/false").c_str(), 1);
    OpenInBrowser(ui, "http://example.test/a b\"c");
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadRecordedArguments(record), (Args{"-url", "http://example.test/a b%22c"}));
}

TEST_F(OpenInBrowserTest, BrowserWithoutPlaceholderGetsTheAddressLast)
{
    setenv("BROWSER", (":" + SuiteDesktop().Recorder() + " --new-tab").c_str(), 1);
    OpenInBrowser(ui, "HTTPS://example.test/path?x=1&y='2' z");
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadRecordedArguments(record), (Args{"--new-tab", "HTTPS://example.test/path?x=1&y='2' z"}));
}

TEST_F(OpenInBrowserTest, OtherSchemesAreRefusedAndStartNothing)
{
    setenv("BROWSER", SuiteDesktop().Recorder().c_str(), 1);
    const std::vector<std::string> refused{
        "file:///etc/passwd", "javascript:alert(1)", "-http://x/", " http://x/", "ftp://host/f",
        "mailto:a@b.example", "www.example.test", "", "httpx://x/", "\"http://x/\""};
    const std::string prefix = "Sólo se pueden abrir en el explorador direcciones web (http o https): ";
    for (const std::string& url : refused)
        ui.Expect(MsgType::Error, prefix + url, ModalResult::OK, mbOK);
    for (const std::string& url : refused)
        OpenInBrowser(ui, url);
    // A started browser would have written its record by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(record));
}

TEST_F(OpenInBrowserTest, NoBrowserAnywhereShowsItsMessage)
{
    ui.ExpectMessage("No posee explorador de HTML predeterminado");
    OpenInBrowser(ui, "http://example.test/");
}

TEST_F(OpenInBrowserTest, DesktopHandlerOfHttpIsUsedWithoutBrowserList)
{
    FakeDesktop other({{"web", "x-scheme-handler/http", "@RECORDER@ --new-window %u"},
                       {"html", "text/html", "/bin/false %f"}});
    ProbeResult result = RunProbe({"browse", "http://example.test/a b"}, other.Environment());
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output, "");
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadRecordedArguments(record), (Args{"--new-window", "http://example.test/a b"}));
}

TEST_F(OpenInBrowserTest, HtmlHandlerIsTheLastChoice)
{
    FakeDesktop other({{"html", "text/html", "@RECORDER@ %f"}});
    ProbeResult result = RunProbe({"browse", "https://example.test/"}, other.Environment());
    EXPECT_EQ(result.ExitCode, 0);
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadRecordedArguments(record), (Args{"https://example.test/"}));
}

} // namespace
