/*
 * Checks the update path from the published version text to the start of a downloaded installer.
 * Parameter tables cover version order, the file name taken from an address, and the origin rule.
 * One fixture then tests the verdict on an installer by itself, and another runs StartInstaller
 * whole, with scripted message boxes, a recorded browser and real child processes. Those tests
 * queue the expected boxes before the call and afterwards look for traces on disk: a marker file,
 * the browser record, the log. The session stop is shared state outside the fixtures, so it has to
 * be reset between cases.
 */
#include "LogOn.h"

#include "support/EnvGuard.h"
#include "support/FakeDesktop.h"
#include "support/MakerSite.h"
#include "support/Sandbox.h"
#include "support/ScriptedUi.h"
#include "support/SigningKey.h"

#include "client/UpdateCheck.h"
#include "platform/Exception.h"
#include "platform/SessionStop.h"
#include "platform/system/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The published text is compared with "2.2", which the test passes as the program's own version.
struct VersionCase {
    const char* published;
    bool newer;
};

void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << "\"" << c.published << "\" " << (c.newer ? "newer" : "not newer");
}

class VersionOrderTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionOrderTest, ComparesBytesAgainstTheBuiltInText)
{
    EXPECT_EQ(IsNewerVersion(GetParam().published, "2.2"), GetParam().newer) << GetParam().published;
}

// The order is that of bytes, not of numbers: "2.10" and "2.2" first differ at the third byte,
// where '1' is below '2', so "2.10" is not newer. Likewise "10.0" loses at its first byte. The
// last row needs bytes compared as unsigned: 0xC3 is 195, above any digit, but as a signed char it
// would be -61 and sort below them.
INSTANTIATE_TEST_SUITE_P(Texts, VersionOrderTest,
                         ::testing::Values(VersionCase{"2.2", false}, VersionCase{"2.1", false},
                                           VersionCase{"2.10", false}, // "1" sorts before "2"
                                           VersionCase{"2.2.1", true}, // longer with the same beginning
                                           VersionCase{"2.3", true}, VersionCase{"3", true}, VersionCase{"2", false},
                                           VersionCase{"2.", false}, VersionCase{"10.0", false},
                                           VersionCase{"2.2 ", true}, VersionCase{"a", true},
                                           VersionCase{"2.\xC3\xA9", true})); // high bytes sort after digits

struct NameCase {
    const char* url;
    const char* name; // nullptr: refused
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << "\"" << c.url << "\" -> " << (c.name ? "\"" + std::string(c.name) + "\"" : std::string("refused"));
}

class UpdateFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(UpdateFileNameTest, TakesTheLastSegmentAndRefusesNonNames)
{
    const NameCase& c = GetParam();
    // A null name has to take the other branch, because comparing a string with a null pointer is
    // undefined behaviour.
    if (c.name) {
        EXPECT_EQ(UpdateFileName(c.url), c.name);
    } else {
        EXPECT_THROW(UpdateFileName(c.url), Exception) << c.url;
    }
}

// Whatever follows the last "/" is kept as it stands, so a query stays in the name: "b?x=1". An
// empty segment, "." and ".." are refused because they name no file that could be written in a
// folder.
INSTANTIATE_TEST_SUITE_P(Urls, UpdateFileNameTest,
                         ::testing::Values(NameCase{"https://www.norvex.example/descargas/setup.sh", "setup.sh"},
                                           NameCase{"setup.sh", "setup.sh"}, // no "/": the whole address
                                           NameCase{"http://h/a/b?x=1", "b?x=1"}, NameCase{"http://h/dir/", nullptr},
                                           NameCase{"http://h/dir/.", nullptr}, NameCase{"http://h/dir/..", nullptr},
                                           NameCase{"..", nullptr}, NameCase{"", nullptr}));

TEST(UpdateFileName, RefusesQuotesAndControlBytes)
{
    EXPECT_THROW(UpdateFileName(std::string_view("http://h/set\0up", 15)), Exception);
    for (const char* url : {"http://h/gestor\"_setup.exe", "http://h/setup\x01.sh", "http://h/set\tup.sh",
                            "http://h/setup.sh\r", "http://h/set\x7fup.sh"})
        EXPECT_THROW(UpdateFileName(url), Exception) << url;
    // The accented letter is two UTF-8 bytes above 0x7F. They must pass, so a test for control
    // bytes may not treat them as negative chars below the blank.
    EXPECT_EQ(UpdateFileName("http://h/instalación-2.3.sh"), "instalación-2.3.sh");
}

struct OriginCase {
    const char* url;
    bool trusted;
};

void PrintTo(const OriginCase& c, std::ostream* out)
{
    *out << "\"" << c.url << "\" " << (c.trusted ? "trusted" : "not trusted");
}

class OriginTest : public ::testing::TestWithParam<OriginCase> {};

// The second argument is the version site, from which the host is taken.
TEST_P(OriginTest, OnlyHttpsFromTheVersionSiteHost)
{
    EXPECT_EQ(IsHttpsFromHost(GetParam().url, "https://www.norvex.example"), GetParam().trusted) << GetParam().url;
}

// The host must match whole, with letter case and port left aside. A comparison of beginnings
// would accept the row whose host merely starts with the site's name, and a search through the
// address would accept the one that has it in the path. In the row with "@", the part before that
// sign is user information and the real host comes after it.
INSTANTIATE_TEST_SUITE_P(Urls, OriginTest,
                         ::testing::Values(OriginCase{"https://www.norvex.example/tarvel/tarvel.ini", true},
                                           OriginCase{"HTTPS://WWW.Norvex.Example/setup.sh", true},
                                           OriginCase{"https://www.norvex.example:8443/setup.sh", true},
                                           OriginCase{"http://www.norvex.example/setup.sh", false},
                                           OriginCase{"https://www.norvex.example.evil.example/setup.sh", false},
                                           OriginCase{"https://evil.example/www.norvex.example/setup.sh", false},
                                           OriginCase{"https://www.norvex.example@evil.example/setup.sh", false},
                                           OriginCase{"ftp://www.norvex.example/setup.sh", false},
                                           OriginCase{"setup.sh", false}, OriginCase{"", false}));

// Check returns the text CheckInstaller gives: empty when the installer is accepted, otherwise not
// empty. Tests start from a set of values that passes and spoil one of them, so a refusal can be
// traced to that change.
class CheckInstallerTest : public SandboxedTest {
protected:
    void SetUp() override { sandbox.Write("setup.sh", installer); }

    // Leaves the key and the signature unset, which makes the addresses decide. The final address
    // differs from the one asked for but stays on the same host, so a permitted redirect is part
    // of the accepted case.
    InstallerTrust secureTrust() const
    {
        InstallerTrust t;
        t.VersionSite = "https://www.norvex.example";
        t.VersionFileUrl = "https://www.norvex.example/tarvel/tarvel.ini";
        t.InstallerUrl = "https://www.norvex.example/setup.sh";
        t.InstallerFinalUrl = "https://www.norvex.example/files/setup.sh";
        return t;
    }

    // The check reads the installer through a descriptor opened once.
    std::string Check(const InstallerTrust& trust) const
    {
        // The opened file is kept in a local because its descriptor has to stay open until
        // CheckInstaller returns.
        const TProgramFile file = OpenProgramFile(sandbox.File("setup.sh"));
        return CheckInstaller(trust, file.File.Get());
    }

    SigningKey key;
    const std::string installer = "#!/bin/sh\ntouch marker\n";
};

// Once a key is set the addresses no longer count either way: plain http from another host passes
// with a good signature, and https from the site fails without one.
TEST_F(CheckInstallerTest, WithAKeyOnlyAGoodSignatureCounts)
{
    InstallerTrust signedOverHttp;
    signedOverHttp.PublicKey = key.PublicKeyBase64();
    signedOverHttp.Signature = key.Sign(installer);
    signedOverHttp.VersionSite = "http://127.0.0.1:8080";
    signedOverHttp.VersionFileUrl = "http://127.0.0.1:8080/tarvel/tarvel.ini";
    signedOverHttp.InstallerUrl = signedOverHttp.InstallerFinalUrl = "http://other.example/s.sh";
    EXPECT_EQ(Check(signedOverHttp), "");

    InstallerTrust unsignedOverHttps = secureTrust();
    unsignedOverHttps.PublicKey = key.PublicKeyBase64();
    EXPECT_NE(Check(unsignedOverHttps), "");

    // A genuine signature by the right key, but over a text one line break longer than the file on
    // disk.
    InstallerTrust otherBytes = signedOverHttp;
    otherBytes.Signature = key.Sign(installer + "\n");
    EXPECT_NE(Check(otherBytes), "");

    InstallerTrust malformed = signedOverHttp;
    malformed.Signature = "####";
    EXPECT_NE(Check(malformed), "");
}

TEST_F(CheckInstallerTest, WithoutAKeyEveryHopMustBeHttpsFromTheSite)
{
    EXPECT_EQ(Check(secureTrust()), "");

    // Each row names one field of the trust data through a pointer to member, and the loop
    // overwrites that field alone in a fresh copy of the accepted values. A change made for one
    // row therefore cannot cause the refusal seen in the next.
    struct Case {
        const char* what;
        std::string InstallerTrust::*field;
        const char* value;
    };
    const Case cases[] = {
        {"version file over http", &InstallerTrust::VersionFileUrl, "http://www.norvex.example/tarvel/tarvel.ini"},
        {"installer asked over http", &InstallerTrust::InstallerUrl, "http://www.norvex.example/setup.sh"},
        {"installer redirected to http", &InstallerTrust::InstallerFinalUrl, "http://www.norvex.example/setup.sh"},
        {"installer redirected to another host", &InstallerTrust::InstallerFinalUrl, "https://mirror.example/setup.sh"},
        {"installer from another host", &InstallerTrust::InstallerUrl, "https://mirror.example/setup.sh"},
    };
    for (const Case& c : cases) {
        InstallerTrust t = secureTrust();
        t.*c.field = c.value;
        EXPECT_NE(Check(t), "") << c.what;
    }
}

// What becomes of a downloaded installer, without the update window.
class StartInstallerTest : public SandboxedTest {
protected:
    // The sandbox belongs to the base class and is already built here, so Script can use its
    // paths.
    StartInstallerTest() { sandbox.Write("setup.sh", Script()); }
    // Clears a stop request that a test may have left behind when it ended early. It would
    // otherwise cancel the installers of later tests in the same process.
    ~StartInstallerTest() override { ResetSessionStop(); }

    // Running the script creates the marker file, which is how the tests tell a real start from a
    // reported one. The marker's path is part of the text, so the signature covers it too.
    std::string Script() const { return "#!/bin/sh\necho instalado > '" + Marker() + "'\n"; }
    std::string Marker() const { return sandbox.File("instalado.txt"); }
    std::string Installer() const { return sandbox.File("setup.sh"); }
    // Trusted by a good signature, wherever it came from.
    InstallerTrust Signed() const
    {
        InstallerTrust trust;
        trust.PublicKey = key.PublicKeyBase64();
        trust.Signature = key.Sign(Script());
        return trust;
    }
    // Trusted by where it came from: no key, https from the version site.
    static InstallerTrust FromTheSite()
    {
        InstallerTrust trust;
        trust.VersionSite = "https://www.norvex.example";
        trust.VersionFileUrl = "https://www.norvex.example/tarvel/tarvel.ini";
        return trust;
    }
    // Queues the box that announces the end of the program. It has to be called before
    // StartInstaller, which shows the box while it runs.
    void ExpectEnding()
    {
        ui.Expect(MsgType::Information,
                  "El programa finalizará ahora y se ejecutará la instalación de la nueva versión", ModalResult::OK,
                  mbOK);
    }
    // Queues the refusal box, with the given reason between its two fixed sentences. The reason
    // must match the program's text to the letter.
    void ExpectRefusal(const std::string& reason)
    {
        ui.Expect(MsgType::Error,
                  "No se ha instalado la nueva versión del programa. " + reason +
                      "\r\nSe abrirá la página de la actualización en el navegador.",
                  ModalResult::OK, mbOK);
    }

    SigningKey key;
    ScriptedUi ui;
    BrowserRecorder browser{sandbox.Path()};
};

TEST_F(StartInstallerTest, TrustedInstallerGetsItsRunBitAndStarts)
{
    ::chmod(Installer().c_str(), 0644);
    ExpectEnding();
    EXPECT_EQ(StartInstaller(ui, Signed(), {Installer(), "http://127.0.0.1:9/setup.sh", ""}),
              InstallerOutcome::Started);
    // The installer runs in a process of its own, so its marker may appear only after
    // StartInstaller has returned. The test has to wait for it instead of looking once.
    ASSERT_TRUE(WaitForFile(Marker()));
    struct stat st {};
    ASSERT_EQ(::stat(Installer().c_str(), &st), 0);
    // The file began as 0644 and only the owner's run bit, 0100, is added, which gives 0744. Group
    // and others gain nothing. The mask removes the file type bits that stat returns in the same
    // field.
    EXPECT_EQ(st.st_mode & 0777, 0744u);
    EXPECT_FALSE(browser.Started());
}

TEST_F(StartInstallerTest, RefusedInstallerIsDeletedAndThePageOpens)
{
    InstallerTrust trust = Signed();
    // The signature is well formed and made by the right key, but over the script plus "#", so it
    // does not fit the file on disk.
    trust.Signature = key.Sign(Script() + "#");
    ExpectRefusal("La firma del instalador descargado no es válida.");
    EXPECT_EQ(StartInstaller(ui, trust, {Installer(), "http://127.0.0.1:9/setup.sh", "http://127.0.0.1:9/otro.sh"}),
              InstallerOutcome::Refused);
    // The address asked for, not where it was redirected.
    EXPECT_EQ(browser.WaitForUrl(), "http://127.0.0.1:9/setup.sh");
    EXPECT_FALSE(std::filesystem::exists(Installer()));
    EXPECT_FALSE(std::filesystem::exists(Marker()));
}

// Without a key, where the redirects led counts as much as where they began;
// a transfer that does not say is taken to have stayed where it began.
TEST_F(StartInstallerTest, WithoutAKeyTheRedirectsEndIsCheckedToo)
{
    const std::string site = "https://www.norvex.example/setup.sh";
    // The address asked for is the same acceptable one in every row. The end of the redirects
    // alone decides the outcome.
    const struct {
        const char* what;
        std::string finalUrl;
        bool started;
    } cases[] = {
        {"no redirect told", "", true},
        {"redirected within the site", "https://www.norvex.example/files/setup.sh", true},
        {"redirected to plain http", "http://www.norvex.example/setup.sh", false},
        {"redirected to another host", "https://mirror.example/setup.sh", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a file of its own, setup1.sh to setup4.sh, so whether it still exists at
        // the end tells about that case alone.
        const std::string installer = sandbox.File("setup" + std::to_string(++n) + ".sh");
        sandbox.Write("setup" + std::to_string(n) + ".sh", Script());
        // Traces of the case before are removed first. Otherwise the second case would find the
        // first one's marker, and the fourth could read the address recorded for the third.
        std::filesystem::remove(Marker());
        std::filesystem::remove(sandbox.File("browser.record"));
        if (c.started)
            ExpectEnding();
        else
            ExpectRefusal("El instalador no se ha descargado por una conexión segura (https) desde el servidor de "
                          "versiones.");
        EXPECT_EQ(StartInstaller(ui, FromTheSite(), {installer, site, c.finalUrl}),
                  c.started ? InstallerOutcome::Started : InstallerOutcome::Refused)
            << c.what;
        if (c.started)
            EXPECT_TRUE(WaitForFile(Marker())) << c.what;
        else
            EXPECT_EQ(browser.WaitForUrl(), site) << c.what;
        // A started installer stays on disk, a refused one is deleted.
        EXPECT_EQ(std::filesystem::exists(installer), c.started) << c.what;
    }
}

// The file checked is the file started: a file put in the installer's place
// after the check (here while the user reads that the program ends) never
// runs, and the one checked does, given its run bit.
TEST_F(StartInstallerTest, FileSwappedAfterTheCheckNeverRuns)
{
    const std::string swappedMarker = sandbox.File("cambiado.txt");
    const struct {
        const char* what;
        InstallerTrust trust;
    } cases[] = {
        {"trusted by its signature", Signed()},
        {"trusted by its origin", FromTheSite()},
    };
    for (const auto& c : cases) {
        // After the first case the path holds the swapped file with mode 0755. Both contents and
        // mode are put back, so the second case also starts from the genuine script without a run
        // bit.
        sandbox.Write("setup.sh", Script());
        ::chmod(Installer().c_str(), 0644);
        std::filesystem::remove(Marker());
        ScriptedUi::Expected ending;
        ending.Type = MsgType::Information;
        ending.Text = "El programa finalizará ahora y se ejecutará la instalación de la nueva versión";
        ending.Answer = ModalResult::OK;
        // Runs while the box is up, which is after the check and before the start. The lambda
        // refers to locals by reference, which holds because the box is shown within this same
        // test.
        ending.OnShow = [&] {
            sandbox.Write("otro.sh", "#!/bin/sh\necho cambiado > '" + swappedMarker + "'\n");
            ::chmod(sandbox.File("otro.sh").c_str(), 0755);
            // Renaming puts a different file at the path and leaves the checked one intact, still
            // reachable through a descriptor opened earlier. A start that went by the path would
            // run the new file and create the other marker.
            std::filesystem::rename(sandbox.File("otro.sh"), Installer());
        };
        ui.Expect(ending);
        EXPECT_EQ(StartInstaller(ui, c.trust, {Installer(), "https://www.norvex.example/setup.sh", ""}),
                  InstallerOutcome::Started)
            << c.what;
        // The wait comes first: once the right script has left its marker, the absence of the
        // other one means more than it would straight after the call.
        EXPECT_TRUE(WaitForFile(Marker())) << c.what;
        EXPECT_FALSE(std::filesystem::exists(swappedMarker)) << c.what;
        // The file in the path's place now is left as it was put there.
        EXPECT_EQ(sandbox.Read("setup.sh"), "#!/bin/sh\necho cambiado > '" + swappedMarker + "'\n") << c.what;
    }
}

// An installer that cannot be opened as a plain file, or whose run bit
// cannot be set, cannot be started: the user sees the start's own message
// and the program ends all the same.
TEST_F(StartInstallerTest, InstallerThatCannotBeStartedShowsTheStartsMessage)
{
    std::filesystem::create_directory(sandbox.File("carpeta.sh"));
    // The link's target gets its run bit, so that case can fail only because the path is a link
    // and not because the script could not be run.
    std::filesystem::permissions(Installer(), std::filesystem::perms::owner_all);
    std::filesystem::create_symlink(Installer(), sandbox.File("enlace.sh"));
    const struct {
        const char* what;
        std::string path;
        const char* message;
    } cases[] = {
        {"gone after the download", sandbox.File("no-existe.sh"), "CreateProcess. Error: 2 No such file or directory"},
        {"the file system refuses its run bit", "/proc/self/status", "CreateProcess. Error: 1 Operation not permitted"},
        {"a folder in its place", sandbox.File("carpeta.sh"), "CreateProcess. Error: 13 Permission denied"},
        {"a link in its place", sandbox.File("enlace.sh"),
         "CreateProcess. Error: 40 Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        ExpectEnding();
        ui.ExpectMessage(c.message);
        // The origin rule is used here because it needs no signature over contents such as those
        // of /proc/self/status. Started is the outcome although nothing ran: it stands for the
        // program going on to end.
        EXPECT_EQ(StartInstaller(ui, FromTheSite(), {c.path, "https://www.norvex.example/setup.sh", ""}),
                  InstallerOutcome::Started)
            << c.what;
        // Both queued boxes must have been shown, the announcement and then the error.
        EXPECT_EQ(ui.PendingBoxes(), 0u) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(Marker()));
    EXPECT_FALSE(browser.Started());
}

// The session may end at any moment before the installer starts: before the
// check, or while a box is up (the one that announces the end, or the one
// that refuses the installer). Nothing starts then, neither the installer
// nor the browser, the installer is deleted, and no box follows.
TEST_F(StartInstallerTest, SessionEndBeforeTheStartStartsNothing)
{
    std::filesystem::create_directories(sandbox.File("tmp"));
    LogOn log(sandbox);
    const std::string ending = "El programa finalizará ahora y se ejecutará la instalación de la nueva versión";
    const std::string refusal = "No se ha instalado la nueva versión del programa. El instalador no se ha descargado "
                                "por una conexión segura (https) desde el servidor de versiones.\r\nSe abrirá la "
                                "página de la actualización en el navegador.";
    const struct {
        const char* what;
        bool trusted;
        // The box up when the session ends; empty: it ended before the check.
        MsgType boxType;
        // With an empty text no box is queued and the box type is not used, so Custom merely fills
        // the field in those rows.
        std::string box;
        InstallerOutcome outcome;
    } cases[] = {
        {"ended before the check", true, MsgType::Custom, "", InstallerOutcome::Cancelled},
        {"ended while the ending box is up", true, MsgType::Information, ending, InstallerOutcome::Cancelled},
        {"ended before the check of an untrusted installer", false, MsgType::Custom, "", InstallerOutcome::Cancelled},
        {"ended while the refusal box is up", false, MsgType::Error, refusal, InstallerOutcome::Refused},
    };
    for (const auto& c : cases) {
        sandbox.Write("setup.sh", Script());
        // The stop asked for in the previous case is still set at this point. Left standing, it
        // would cancel the call before the second and fourth cases could show their box.
        ResetSessionStop();
        if (c.box.empty())
            RequestSessionStop();
        else
            ui.Expect({c.boxType, c.box, ModalResult::OK, mbOK, false, false, [] { RequestSessionStop(); }});
        const InstallerTrust trust = c.trusted ? Signed() : FromTheSite();
        EXPECT_EQ(StartInstaller(ui, trust, {Installer(), "http://127.0.0.1:9/setup.sh", ""}), c.outcome) << c.what;
        EXPECT_EQ(ui.PendingBoxes(), 0u) << c.what;
        // Holds for all four rows, so the file is rewritten at the top of the loop for each of
        // them.
        EXPECT_FALSE(std::filesystem::exists(Installer())) << c.what;
    }
    ResetSessionStop();
    EXPECT_EQ(ui.Boxes().size(), 2u); // the boxes up when the session ended
    // Neither the installer nor the browser was started, nor logged as started.
    EXPECT_EQ(LoggedText(sandbox).find("Ejecuta comando"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Marker()));
    EXPECT_FALSE(browser.Started());
}

// The start is logged as a command line: the installer's path in quotes.
TEST_F(StartInstallerTest, StartIsLoggedWithTheInstallersPathInQuotes)
{
    std::filesystem::create_directories(sandbox.File("tmp"));
    std::filesystem::create_directories(sandbox.File("mi carpeta"));
    // The blank in the folder's name shows why the quotes matter: without them the logged path
    // would read as two words.
    const std::string installer = sandbox.File("mi carpeta/setup.sh");
    sandbox.Write("mi carpeta/setup.sh", Script());
    LogOn log(sandbox);
    ExpectEnding();
    EXPECT_EQ(StartInstaller(ui, Signed(), {installer, "http://127.0.0.1:9/setup.sh", ""}), InstallerOutcome::Started);
    ASSERT_TRUE(WaitForFile(Marker()));
    const std::string text = LoggedText(sandbox);
    const std::string line = "INFO - Ejecuta comando: cpsw \"" + installer + "\" ";
    // The leading line break ties the match to the beginning of a log line, so the same words in
    // the middle of another message would not count.
    EXPECT_NE(text.find("\r\n" + line), std::string::npos) << text;
    // The log has to show the path the user knows. A /proc/self/fd path stands for an open
    // descriptor and would mean nothing once the process has ended.
    EXPECT_EQ(text.find("/proc/self/fd"), std::string::npos) << text;
}

// The path reaches the installer as its one argument, its own name, whatever
// quotes and blanks the folder the user picked holds; the log still shows it
// in quotes.
TEST_F(StartInstallerTest, PathWithQuotesIsTheInstallersOneArgument)
{
    std::filesystem::create_directories(sandbox.File("tmp"));
    const std::string record = sandbox.File("argv.record");
    // The started program inherits the environment and learns from this variable where to write
    // its arguments. They cannot be passed on the command line, because the command line is what
    // is being tested.
    EnvGuard recordTo("GD_RECORD", record);
    LogOn log(sandbox);
    // The names hold a quote followed by a blank, a quote that is never closed, and a pair of
    // quotes with a backslash at the end. Building a quoted command line and splitting it again
    // would cut or alter paths like these.
    for (const char* folder : {"a\"b c", "sin\"cierre", "\"entre\" comillas\\"}) {
        std::filesystem::create_directories(sandbox.File(folder));
        const std::string installer = sandbox.File(std::string(folder) + "/setup");
        std::filesystem::copy_file(GD_ARGV_RECORDER, installer);
        // The record of the previous folder must go, or the wait below would end at once and the
        // old path would be compared with the new one.
        std::filesystem::remove(record);
        ExpectEnding();
        EXPECT_EQ(StartInstaller(ui, FromTheSite(), {installer, "https://www.norvex.example/setup", ""}),
                  InstallerOutcome::Started)
            << folder;
        const bool started = WaitForFile(record);
        EXPECT_TRUE(started) << folder;
        if (started) {
            // A list of exactly one entry, the full path unchanged, means the program got its own
            // name and nothing else. A path split at the blank would give more entries.
            EXPECT_EQ(ReadRecordedArguments(record), std::vector<std::string>{installer}) << folder;
        }
        const std::string text = LoggedText(sandbox);
        // The log keeps growing over the three rounds, but each path is different, so a match can
        // only come from the current one. Quotes inside the path are expected as they are, without
        // escaping.
        EXPECT_NE(text.find("\r\nINFO - Ejecuta comando: cpsw \"" + installer + "\" "), std::string::npos) << text;
    }
}

} // namespace
