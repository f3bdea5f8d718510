/*
 * Checks how a browser command and a web address become one command line, and which browser is
 * then started. The first half works on text alone: BrowserCommandLine builds a line and
 * SplitCommandLine takes it apart again, so the result is judged by the arguments a program would
 * see. The second half calls OpenInBrowser for real with a recorder as the browser, either in this
 * process with BROWSER set or in a probe process with a desktop of its own. Boxes must be queued
 * on ui before the call that shows them.
 */
#include "ShellSupport.h"

#include "base/LibUtils.h"
#include "platform/system/Process.h"
#include "support/EnvGuard.h"

#include <random>

namespace {

using Args = std::vector<std::string>;

// Expected holds the program name first and then its arguments, as SplitCommandLine returns them.
struct CommandCase {
    const char* Name;
    std::string Browser;
    std::string Url;
    Args Expected;
};

// GoogleTest finds this function through the namespace of CommandCase, so the two must stay
// together; otherwise a failed case is printed without its readable text.
void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.Name << ": browser " << ::testing::PrintToString(c.Browser) << ", address "
        << ::testing::PrintToString(c.Url);
}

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
        CommandCase{"QuotedProgramAndQuotedPlaceholder",
                    "\"/opt/fx/firefox\" -url \"%1\"",
                    "http://a/b",
                    {"/opt/fx/firefox", "-url", "http://a/b"}},
        CommandCase{
            "NoPlaceholderAppends", "/usr/bin/br --new", "http://a/b c", {"/usr/bin/br", "--new", "http://a/b c"}},
        CommandCase{"BarePlaceholderIsQuoted", "br %1", "http://a/b c", {"br", "http://a/b c"}},
        CommandCase{"QuoteInAddressIsEncoded", "br %1", "http://x/\"q\" -evil", {"br", "http://x/%22q%22 -evil"}},
        CommandCase{"QuoteInsideQuotedPlaceholder", "br \"%1\"", "http://x/a\" \"b", {"br", "http://x/a%22 %22b"}},
        CommandCase{"PlaceholderInsideAnOption", "br --url=%1", "http://x/a b", {"br", "--url=http://x/a b"}},
        CommandCase{"PlaceholderAmongQuotedText", "br \"-url %1\"", "http://x/a", {"br", "-url http://x/a"}},
        CommandCase{
            "EveryPlaceholderTakesTheAddress", "br %1 \"%1\"", "http://x/ y", {"br", "http://x/ y", "http://x/ y"}},
        CommandCase{
            "TrailingBackslashInQuotedPlaceholder", "br \"%1\" next", "http://x/a\\", {"br", "http://x/a\\", "next"}},
        // An address of backslashes only joins the ones before it.
        CommandCase{"BackslashesOfTwoPlaceholdersBeforeAQuote", "br \"%1%1\" next", "\\", {"br", "\\\\", "next"}},
        CommandCase{"BackslashBeforeQuotedPlaceholder", "br \"x\\%1\" next", "\\", {"br", "x\\\\", "next"}},
        CommandCase{"TrailingBackslashInBarePlaceholder", "br %1 next", "http://x/a\\", {"br", "http://x/a\\", "next"}},
        CommandCase{"TrailingBackslashAppended", "br", "http://x/a b\\", {"br", "http://x/a b\\"}},
        CommandCase{"BackslashBeforeQuoteInAddress", "br %1", "http://x/a\\\"b c", {"br", "http://x/a\\%22b c"}},
        CommandCase{
            "BackslashesBeforeBarePlaceholder", "br C:\\dir\\%1", "http://x/a b", {"br", "C:\\dir\\http://x/a b"}},
        CommandCase{
            "UnterminatedQuoteInCommand", "br \"-profile x", "http://x/a b", {"br", "-profile x", "http://x/a b"}},
        CommandCase{"PlaceholderInAddressIsNotReplaced", "br %1", "http://x/?q=%1", {"br", "http://x/?q=%1"}},
        CommandCase{"TabsAndBlanks", "br %1", "http://x/a\tb  c", {"br", "http://x/a\tb  c"}},
        // A program name whose quote is never closed ends at the end of the
        // command, or before the blank that leads to the placeholder.
        CommandCase{"OpenProgramQuoteWithoutPlaceholder",
                    "\"/opt/my browser/run",
                    "http://x/a b \"c\"",
                    {"/opt/my browser/run", "http://x/a b %22c%22"}},
        CommandCase{"OpenProgramQuoteWithOptions",
                    "\"/opt/my browser/run -new",
                    "http://x/a b",
                    {"/opt/my browser/run -new", "http://x/a b"}},
        CommandCase{"OpenProgramQuoteWithPlaceholder",
                    "\"/opt/my browser/run %1",
                    "http://x/a b",
                    {"/opt/my browser/run", "http://x/a b"}},
        CommandCase{"OpenProgramQuoteWithPlaceholderInOption",
                    "\"/opt/my browser/run -a --url=%1 -b",
                    "http://x/a\" b",
                    {"/opt/my browser/run -a", "--url=http://x/a%22 b", "-b"}},
        CommandCase{"ClosedProgramQuoteWithoutPlaceholder",
                    "\"/opt/my browser/run\"",
                    "http://x/a b",
                    {"/opt/my browser/run", "http://x/a b"}},
        CommandCase{"ClosedProgramQuoteThenOpenQuote",
                    "\"/opt/my browser/run\" \"%1",
                    "http://x/a b",
                    {"/opt/my browser/run", "http://x/a b"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Any address, in any browser command, stays exactly one argument.
TEST(BrowserCommandLineRandomTest, AddressIsAlwaysOneArgument)
{
    // The fixed seed gives the same addresses in each run, so a failure can be repeated.
    std::mt19937 random(7);
    // These are the characters that splitting treats specially, plus % and 1, so that an address
    // can itself contain the placeholder. The list has no closing zero, which lets sizeof give
    // exactly the number of choices.
    const char letters[] = {'a', ' ', '\t', '"', '\\', '%', '1'};
    // The commands vary where the placeholder stands: bare, quoted, doubled, after a backslash,
    // missing, or behind a quote that is never closed.
    const std::vector<std::string> browsers{"br %1",
                                            "br \"%1\"",
                                            "br",
                                            "\"/opt/b r/x\" -url \"%1\" end",
                                            "br x\\%1",
                                            "br \"x\\%1\\\"\"",
                                            "br \"%1%1\" y",
                                            "a \"\"\"\"\"%1%1\" \"",
                                            "br \"open",
                                            "br %1\\\" y",
                                            "\"/opt/b r/x",
                                            "\"/opt/b r/x -a %1",
                                            "\"/opt/b r/x\" \"%1"};
    for (int round = 0; round < 3000; ++round) {
        // Every other address is bare text, so that it can be backslashes only.
        std::string url = round % 2 == 0 ? "http://x/" : "";
        // The length runs from 1 to 8, so even an address without the http prefix is never empty.
        int length = 1 + static_cast<int>(random() % 8);
        for (int j = 0; j < length; ++j)
            url += letters[random() % sizeof letters];
        // The double quote is the one character that may change on the way; all the others must
        // arrive as they were.
        std::string expected;
        for (char c : url)
            expected += c == '"' ? std::string("%22") : std::string(1, c);
        for (const std::string& browser : browsers) {
            std::string line = BrowserCommandLine(browser, url);
            Args withAddress = SplitCommandLine(line);
            // The same command with a harmless address shows where the address belongs among the
            // arguments, so the test needs no quoting rules of its own.
            Args withMarker = SplitCommandLine(BrowserCommandLine(browser, "http://MARK"));
            // The counts must agree before the loop below, which uses one index for both lists.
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
    // The recorder is the first of two entries parted by a colon. Had /bin/false been taken
    // instead, no record would appear and the wait would fail.
    EnvGuard browser("BROWSER", SuiteDesktop().Recorder() + " -url \"%s\":/bin/false");
    OpenInBrowser(ui, "http://example.test/a b\"c");
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadRecordedArguments(record), (Args{"-url", "http://example.test/a b%22c"}));
}

TEST_F(OpenInBrowserTest, BrowserWithoutPlaceholderGetsTheAddressLast)
{
    // The leading colon makes an empty first entry, which must be passed over. The scheme in
    // capitals is accepted and reaches the browser unchanged.
    EnvGuard browser("BROWSER", ":" + SuiteDesktop().Recorder() + " --new-tab");
    OpenInBrowser(ui, "HTTPS://example.test/path?x=1&y='2' z");
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadRecordedArguments(record), (Args{"--new-tab", "HTTPS://example.test/path?x=1&y='2' z"}));
}

TEST_F(OpenInBrowserTest, OtherSchemesAreRefusedAndStartNothing)
{
    // A browser that cannot start: trying to start it would show a box of
    // its own at once, which the scripted Ui does not expect.
    EnvGuard browser("BROWSER", sandbox.File("no-such-browser"));
    // Several of these are near misses of a web address: a leading blank, dash or quote, a longer
    // scheme name, no scheme, and no text at all. For the empty one the box shows the prefix
    // alone.
    const std::vector<std::string> refused{
        "file:///etc/passwd", "javascript:alert(1)", "-http://x/", " http://x/", "ftp://host/f",
        "mailto:a@b.example", "www.example.test",    "",           "httpx://x/", "\"http://x/\""};
    const std::string prefix = "Sólo se pueden abrir en el explorador direcciones web (http o https): ";
    // All the boxes are queued in list order before the first call, and the calls follow in the
    // same order.
    for (const std::string& url : refused)
        ui.Expect(MsgType::Error, prefix + url, ModalResult::OK, mbOK);
    for (const std::string& url : refused)
        OpenInBrowser(ui, url);
    EXPECT_EQ(ui.Boxes().size(), refused.size());
    EXPECT_EQ(ui.PendingBoxes(), 0u);
}

// The browser command as the user's settings give it, quotes left open
// included, run for real: the recorder stands in a folder with a blank.
TEST_F(OpenInBrowserTest, AddressWithBlanksIsOneArgumentWhateverTheQuotes)
{
    const std::string run = WriteRecorderScript(sandbox.Path() / "my browser" / "run");
    // Expected leaves out the program name, since the recorder writes down just the arguments it
    // was given.
    const struct {
        std::string Browser;
        Args Expected;
    } cases[] = {
        {"\"" + run, {"http://example.test/a b %22c%22 d"}},
        {"\"" + run + "\"", {"http://example.test/a b %22c%22 d"}},
        {"\"" + run + " %s", {"http://example.test/a b %22c%22 d"}},
        {"\"" + run + "\" --new \"%s\"", {"--new", "http://example.test/a b %22c%22 d"}},
        {"\"" + run + "\" \"%s", {"http://example.test/a b %22c%22 d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Browser);
        // The record of the previous case would end the wait at once and be compared in place of
        // the new one.
        std::filesystem::remove(record);
        EnvGuard browser("BROWSER", c.Browser);
        OpenInBrowser(ui, "http://example.test/a b \"c\" d");
        ASSERT_TRUE(WaitForFile(record));
        EXPECT_EQ(ReadRecordedArguments(record), c.Expected);
    }
}

TEST_F(OpenInBrowserTest, NoBrowserAnywhereShowsItsMessage)
{
    // This holds only while the suite's own environment names no browser and its desktop has no
    // handler for web pages.
    ui.ExpectMessage("No posee explorador de HTML predeterminado");
    OpenInBrowser(ui, "http://example.test/");
}

TEST_F(OpenInBrowserTest, DesktopHandlerOfHttpIsUsedWithoutBrowserList)
{
    // The desktop offers both handlers, but the one for HTML is /bin/false, so a record can appear
    // only if the http handler was chosen.
    FakeDesktop other(
        {{"web", "x-scheme-handler/http", "@RECORDER@ --new-window %u"}, {"html", "text/html", "/bin/false %f"}});
    ProbeResult result = RunProbe({"browse", "http://example.test/a b"}, other.Environment());
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output, "");
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadRecordedArguments(record), (Args{"--new-window", "http://example.test/a b"}));
}

TEST_F(OpenInBrowserTest, HtmlHandlerIsTheLastChoice)
{
    // With no handler for the scheme, the program for HTML files is taken, and its %f is filled
    // with the web address although that is not a file.
    FakeDesktop other({{"html", "text/html", "@RECORDER@ %f"}});
    ProbeResult result = RunProbe({"browse", "https://example.test/"}, other.Environment());
    EXPECT_EQ(result.ExitCode, 0);
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadRecordedArguments(record), (Args{"https://example.test/"}));
}

} // namespace
