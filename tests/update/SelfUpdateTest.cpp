/*
 * Drives the program's self-update from the version check to the start of the installer, against a
 * local web server and with scripted message boxes. A test publishes a version file and an
 * installer, queues the boxes it expects, runs the check inside the message loop, and then looks
 * at the work folder, the marker file, the browser and the server's requests. The cases cover who
 * may supply an installer (a signature, or https from the version server), failed downloads,
 * unusable file names and a session that ends midway. SessionEnd state is global, so tests that
 * end the session reset it before they assert.
 */
#include "LogOn.h"
#include "UpdateFixture.h"
#include "UpdateWindow.h"

#include "base/cadenas.h"
#include "client/ui/fudptools.h"
#include "platform/SessionStop.h"
#include "platform/text/FormatSettings.h"
#include "platform/ui/SessionEnd.h"
#include "support/FakeDesktop.h"
#include "support/TlsAuthority.h"
#include "support_qt/AppQuit.h"
#include "support_qt/ShowCounter.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// The last box of the runs in which the installer is started; the refused and failed runs never
// expect it.
const char* const kEnding = "El programa finalizará ahora y se ejecutará la instalación de la nueva versión";

// Gives an empty string when the file cannot be opened, so a missing file shows up as a difference
// in content. Binary mode keeps every byte for the comparison.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file that is missing or cannot be queried counts as not executable. Only the owner's
// permission bit is looked at.
bool isExecutable(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR) != 0;
}

// Shared base of the update tests. Keeps the signing key, the value the check returned and whether
// a test's hook has ended the session.
class SelfUpdateTest : public UpdateTest {
protected:
    // Runs the check from the connect button inside the message loop.
    bool CheckEnds(bool fromDemos = false, bool autoInstall = true)
    {
        // Two separate outcomes: the return value tells whether the application was ended, while
        // result keeps what the check itself returned. A refused installer leaves both false.
        return EndsApplication([&] {
            // The demonstration path takes precedence over autoInstall. The last branch calls the
            // check directly, because the two helpers offer no way to turn the installation off.
            result = fromDemos     ? CheckFromDemos()
                     : autoInstall ? CheckFromConnect()
                                   : CheckProgramVersion(context, runUpdate, VersionUrl(), "2.2", "ZEPLO", false, true);
        });
    }
    void ExpectOffer() { ui.Expect(MsgType::Confirmation, Offer("2.3"), ModalResult::OK, mbOK | mbCancel); }
    void ExpectError(const std::string& text)
    {
        ui.Expect(MsgType::Information, "Error en la actualización del programa: " + text, ModalResult::OK, mbOK);
    }

    // Ends the session in the update window's last work event, once every
    // byte has arrived; the flag tells whether it came. Tests call
    // SessionEnd::Reset afterwards.
    const bool& EndSessionInTheLastWorkEvent()
    {
        // The hook runs each time the program processes its messages. It hands Qt its events
        // first, so the progress bar is up to date when it is read.
        ui.SetProcessMessagesHook([this] {
            QCoreApplication::processEvents();
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* update = qobject_cast<TfudptoolsIo*>(window);
                // Once the session has been ended the hook does nothing more, so SessionEnd::Begin
                // is called a single time.
                if (!update || !update->isVisible() || sessionEnded)
                    continue;
                const UpdateControls controls(*update);
                // The maximum must be above zero, because a bar whose size is not yet known could
                // show 0 of 0 and pass for a finished download.
                if (controls.pbzeplo->maximum() > 0 && controls.pbzeplo->value() == controls.pbzeplo->maximum()) {
                    sessionEnded = true;
                    SessionEnd::Begin(nullptr);
                }
            }
        });
        // A reference, so the caller holds it before the check runs and reads the final value
        // afterwards.
        return sessionEnded;
    }

    SigningKey key;
    // Starts as true, so a later false proves that the check ran and returned it.
    bool result = true;
    bool sessionEnded = false;
};

TEST_F(SelfUpdateTest, SignedInstallerRunsAndTheProgramEnds)
{
    UseKey(key);
    // Passing the key makes the version file carry a signature of the installer; the extra line
    // gives the message shown after the offer is accepted.
    PublishInstaller("setup.sh", &key, "MENSAJE=Cierre los demás programas\n");
    ExpectOffer();
    ui.Expect(MsgType::Information, "Cierre los demás programas", ModalResult::OK, mbOK);
    ui.Expect(MsgType::Information, kEnding, ModalResult::OK, mbOK);

    EXPECT_TRUE(CheckEnds());
    EXPECT_FALSE(result);
    // The installer runs as a process of its own and may still be at work when the check returns,
    // so its marker is waited for, not just looked up.
    ASSERT_TRUE(WaitForFile(Marker()));
    const std::string installer = WorkFolder() + "/setup.sh";
    EXPECT_EQ(readFile(installer), InstallerScript());
    EXPECT_TRUE(isExecutable(installer));
    EXPECT_FALSE(browser->Started());
}

TEST_F(SelfUpdateTest, EarlierInstallerOfTheSameNameIsReplaced)
{
    UseKey(key);
    PublishInstaller("setup.sh", &key);
    // An older file already lies where the download will go. Its text differs from the new script,
    // so the comparison at the end shows which of the two is left.
    sandbox.Write("tmp/setup.sh", "#!/bin/sh\necho viejo\n");
    ExpectOffer();
    ui.Expect(MsgType::Information, kEnding, ModalResult::OK, mbOK);
    EXPECT_TRUE(CheckEnds());
    ASSERT_TRUE(WaitForFile(Marker()));
    EXPECT_EQ(readFile(WorkFolder() + "/setup.sh"), InstallerScript());
}

TEST_F(SelfUpdateTest, RedirectsAreFollowedForASignedInstaller)
{
    UseKey(key);
    PublishInstaller("setup.sh", &key);
    // The server answers the request for ultima.sh with a redirect to setup.sh, where the
    // installer really is.
    Site().Server().SetFaults(
        R"([{"match": "/descargas/ultima.sh", "action": "redirect", "location": "/descargas/setup.sh"}])");
    // Replaces the version file written by PublishInstaller. The signature covers the installer's
    // bytes, not its address, so it stays valid behind the redirect.
    Site().WriteVersionFile("[ZEPLO]\nVERSION=2.3\nURLUPDATE=${FILESERVER}/descargas/ultima.sh\nFIRMA=" +
                            key.Sign(InstallerScript()) + "\n");
    ExpectOffer();
    ui.Expect(MsgType::Information, kEnding, ModalResult::OK, mbOK);
    EXPECT_TRUE(CheckEnds());
    ASSERT_TRUE(WaitForFile(Marker()));
    // The file is saved under the name in the version file's address, ultima.sh, not under the
    // name the redirect led to.
    EXPECT_EQ(readFile(WorkFolder() + "/ultima.sh"), InstallerScript());
}

// One reason to refuse an installer: whether the program has a key, what goes into the signature
// line, and the explanation the user must be shown.
struct RefusalCase {
    const char* what;
    bool withKey;
    const char* firma; // nullptr: a good signature; "": none
    const char* reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.what;
}

class RefusedInstallerTest : public SelfUpdateTest, public ::testing::WithParamInterface<RefusalCase> {};

// The installer is deleted, the user is told, the page opens instead, and
// the program goes on.
TEST_P(RefusedInstallerTest, DoesNotRun)
{
    const RefusalCase& c = GetParam();
    // Without a key no signature can be checked, and only the https rule is left. The plain http
    // site fails it.
    if (c.withKey)
        UseKey(key);
    SigningKey otherKey;
    // Puts the installer on the server; the version file that goes with it is written again below
    // with the signature of the case.
    PublishInstaller("setup.sh", nullptr);
    // A null firma becomes a well-formed signature made with otherKey. The text "other bytes" is a
    // marker replaced below by a signature from the right key over the script plus one character.
    // Anything else is used as it stands, and an empty text leaves the FIRMA line out.
    std::string firma = c.firma ? c.firma : otherKey.Sign(InstallerScript());
    if (c.firma && std::string(c.firma) == "other bytes")
        firma = key.Sign(InstallerScript() + "#");
    Site().WriteVersionFile("[ZEPLO]\nVERSION=2.3\nURLUPDATE=${FILESERVER}/descargas/setup.sh\n" +
                            (firma.empty() ? std::string() : "FIRMA=" + firma + "\n"));
    ExpectOffer();
    ui.Expect(MsgType::Error,
              std::string("No se ha instalado la nueva versión del programa. ") + c.reason +
                  "\r\nSe abrirá la página de la actualización en el navegador.",
              ModalResult::OK, mbOK);

    // The program goes on, yet the check still returns false, the same value as when an installer
    // was started.
    EXPECT_FALSE(CheckEnds()) << c.what;
    EXPECT_FALSE(result);
    // The browser is a separate process too, so its address is waited for. It must be the address
    // from the version file.
    EXPECT_EQ(browser->WaitForUrl(), Site().BaseUrl() + "/descargas/setup.sh");
    EXPECT_FALSE(std::filesystem::exists(WorkFolder() + "/setup.sh"));
    EXPECT_FALSE(std::filesystem::exists(Marker()));
}

// The cases are named by index because their descriptions contain spaces and commas, which test
// names may not have.
INSTANTIATE_TEST_SUITE_P(
    Installers, RefusedInstallerTest,
    ::testing::Values(
        RefusalCase{"signed by another key", true, nullptr, "La firma del instalador descargado no es válida."},
        RefusalCase{"signature of other bytes", true, "other bytes",
                    "La firma del instalador descargado no es válida."},
        RefusalCase{"malformed signature", true, "no-es-base64!", "La firma del instalador descargado no es válida."},
        RefusalCase{"unsigned", true, "", "El fichero de versiones no trae la firma del instalador."},
        RefusalCase{"no key, plain http", false, "",
                    "El fichero de versiones no se ha recibido por una conexión segura (https) desde el "
                    "servidor de versiones."}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Without a key: the version site over https, its certificate verified by
// an authority of the test's own that also covers "localhost", so an
// installer named by that other host name arrives just as well and only the
// host rule can refuse it.
class HttpsSelfUpdateTest : public SelfUpdateTest {
protected:
    // One authority serves the whole suite, while each test gets its own certificate and site. The
    // base suite is set up first and torn down last.
    static void SetUpTestSuite()
    {
        SelfUpdateTest::SetUpTestSuite();
        authority = new TlsAuthority();
    }
    static void TearDownTestSuite()
    {
        delete authority;
        authority = nullptr;
        SelfUpdateTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        SelfUpdateTest::SetUp();
        // Covers both names of the same machine, so a connection to either one passes the
        // certificate check and the choice of host is the only difference between the tests.
        certificate = authority->Issue({"IP:127.0.0.1", "DNS:localhost"});
        // Makes the test's authority accepted for as long as this object lives, that is, for one
        // test.
        trust = std::make_unique<TrustedAuthority>(authority->CaFile());
        std::filesystem::create_directories(sandbox.File("https"));
        site = std::make_unique<MakerSite>(sandbox.File("https"), 21, &certificate);
        // Names the https site as the program's version server, the host an unsigned installer has
        // to come from.
        context.Servers.VersionUrl = site->BaseUrl();
    }

    // Publishes the installer and a version file naming it at updateHost.
    void PublishOverHttps(const std::string& updateHost)
    {
        site->WriteWww("descargas/setup.sh", InstallerScript());
        // There is no FIRMA line and these tests set no key, so acceptance rests on the connection
        // and the host alone.
        site->WriteVersionFile("[ZEPLO]\nVERSION=2.3\nURLUPDATE=" + InstallerUrl(updateHost) + "\n");
    }
    std::string InstallerUrl(const std::string& host) const
    {
        // Both hosts share the port of the one server, so the addresses differ in nothing but the
        // host name.
        return "https://" + host + ":" + std::to_string(site->Server().Port()) + "/descargas/setup.sh";
    }
    bool CheckOverHttpsEnds()
    {
        return EndsApplication([&] {
            result = CheckProgramVersion(context, runUpdate, site->BaseUrl() + "/tarvel/tarvel.ini", "2.2", "ZEPLO",
                                         true, true);
        });
    }

    static inline TlsAuthority* authority = nullptr;
    // Declared before site, which is given its address: members are destroyed in reverse order, so
    // the certificate outlives the server that uses it.
    ServerCertificate certificate;
    std::unique_ptr<TrustedAuthority> trust;
    std::unique_ptr<MakerSite> site;
};

TEST_F(HttpsSelfUpdateTest, UnsignedInstallerFromTheVersionSiteRuns)
{
    // The same host as in the version address, so the installer counts as coming from the version
    // server.
    PublishOverHttps("127.0.0.1");
    ExpectOffer();
    ui.Expect(MsgType::Information, kEnding, ModalResult::OK, mbOK);

    EXPECT_TRUE(CheckOverHttpsEnds());
    EXPECT_FALSE(result);
    ASSERT_TRUE(WaitForFile(Marker()));
    EXPECT_EQ(readFile(WorkFolder() + "/setup.sh"), InstallerScript());
    EXPECT_FALSE(browser->Started());
}

TEST_F(HttpsSelfUpdateTest, UnsignedInstallerFromAnotherHostIsRefused)
{
    PublishOverHttps("localhost");
    ExpectOffer();
    ui.Expect(MsgType::Error,
              "No se ha instalado la nueva versión del programa. El instalador no se ha descargado por una "
              "conexión segura (https) desde el servidor de versiones.\r\nSe abrirá la página de la "
              "actualización en el navegador.",
              ModalResult::OK, mbOK);

    EXPECT_FALSE(CheckOverHttpsEnds());
    EXPECT_FALSE(result);
    // The user is sent to the very address that was refused for an automatic start.
    EXPECT_EQ(browser->WaitForUrl(), InstallerUrl("localhost"));
    // It did arrive, over a verified connection: only the host refused it.
    EXPECT_EQ(site->RequestedPaths(), (std::vector<std::string>{"/tarvel/tarvel.ini", "/descargas/setup.sh"}));
    EXPECT_FALSE(std::filesystem::exists(WorkFolder() + "/setup.sh"));
    EXPECT_FALSE(std::filesystem::exists(Marker()));
}

// The session ends in the installer download's last work event, when every
// byte has arrived: the download counts as cancelled, so nothing is kept or
// started, nothing is told, and the program ends as at any session end.
TEST_F(SelfUpdateTest, SessionEndInTheLastWorkEventStartsNothing)
{
    UseKey(key);
    PublishInstaller("setup.sh", &key);
    // The log is on so that a started command would leave its line in it. Its temporary file lies
    // in the work folder, which is why the loop below allows that one file.
    LogOn log(sandbox);
    ExpectOffer();
    const bool& ended = EndSessionInTheLastWorkEvent();

    EXPECT_TRUE(CheckEnds());
    // Reset before the first ASSERT, which could leave the test early and hand the ended session
    // on to the next one.
    SessionEnd::Reset();
    // Without this the checks below would prove little, since they are meant for a session that
    // ended during the download.
    ASSERT_TRUE(ended) << "the last work event never came";
    EXPECT_FALSE(result);
    EXPECT_EQ(LoggedText(sandbox).find("Ejecuta comando"), std::string::npos) << "the installer was started";
    // Neither the installer nor its temporary file is left; only the log's file.
    for (const auto& entry : std::filesystem::directory_iterator(WorkFolder()))
        EXPECT_EQ(entry.path(), std::filesystem::path(TempLogName)) << "left behind";
    EXPECT_FALSE(std::filesystem::exists(Marker()));
}

// The download itself decides: ended in its last work event, it puts
// nothing in place, so the installer never appears under its name.
TEST_F(SelfUpdateTest, DownloadEndedInItsLastWorkEventKeepsNothing)
{
    // No signature is needed, because the window is called directly and the check that would
    // verify the installer is not part of this test.
    PublishInstaller("setup.sh", nullptr);
    const bool& ended = EndSessionInTheLastWorkEvent();
    // Created after the hook was set, which is no problem: the hook searches the top-level windows
    // each time it runs.
    TfudptoolsIo window(context);
    const bool downloaded = window.DownloadUpdate(Site().BaseUrl() + "/descargas/setup.sh", WorkFolder());
    SessionEnd::Reset();
    ASSERT_TRUE(ended) << "the last work event never came";
    EXPECT_FALSE(downloaded);
    // Stricter than the test before: the log is off here, so the folder must be entirely empty.
    EXPECT_TRUE(std::filesystem::is_empty(WorkFolder())) << "the installer or its temporary file was left";
}

// What the signal does: the stop is known at once, the windows hear of it
// through the message loop.
void endSessionAsTheSignalDoes()
{
    RequestSessionStop();
    // Posted to the message loop rather than called, so there is a stretch in which the stop is
    // already requested but the windows have not been told. Code that runs right after the box
    // returns falls into that stretch.
    QTimer::singleShot(0, [] { SessionEnd::Begin(nullptr); });
}

// One moment at which the session can end: which box is up, and what the update would have done
// next.
struct BoxUpCase {
    const char* what;
    // The version file's extra lines and whether the installer is signed.
    const char* extraLines;
    // Also decides how far the update gets: a signed installer stops at a box before the download,
    // an unsigned one at the refusal that follows it.
    bool signedInstaller;
    // The check installs (the update window) or opens the page.
    bool autoInstall;
    // The box up when the session ends, after the offer.
    MsgType boxType;
    // The text is matched against the box that comes after the offer, and ending the session is
    // tied to that box.
    const char* box;
};

void PrintTo(const BoxUpCase& c, std::ostream* os)
{
    *os << c.what;
}

class SessionEndWhileABoxIsUpTest : public SelfUpdateTest, public ::testing::WithParamInterface<BoxUpCase> {};

// A box answered by the session's end leads to no further work: no request,
// no update window, no installer, no browser, no box, and the loop ends.
TEST_P(SessionEndWhileABoxIsUpTest, StartsNothing)
{
    const BoxUpCase& c = GetParam();
    UseKey(key);
    PublishInstaller("setup.sh", c.signedInstaller ? &key : nullptr, c.extraLines);
    LogOn log(sandbox);
    // Forgets earlier requests, so that the count below belongs to this check alone.
    Site().Server().ClearLog();
    ExpectOffer();
    // The last member is the action carried out while the box is up. It ends the session before
    // the box gives its answer, OK, which would normally let the update continue.
    ui.Expect({c.boxType, c.box, ModalResult::OK, mbOK, false, false, endSessionAsTheSignalDoes});
    // Counts the update windows that are shown, including one that opens and closes again before
    // the check returns.
    ShowCounter windows([](QObject& o) { return qobject_cast<TfudptoolsIo*>(&o) != nullptr; });

    // The loop ends because of the session, not because an installer was started.
    EXPECT_TRUE(CheckEnds(false, c.autoInstall));
    SessionEnd::Reset();
    EXPECT_FALSE(result);
    EXPECT_EQ(ui.PendingBoxes(), 0u);
    const std::vector<LoggedRequest> requests = Site().Server().Requests();
    const auto installerAsked = [](const LoggedRequest& r) { return r.Get("path").ends_with("setup.sh"); };
    // With a signed installer the box comes before the download, so no request may follow. In the
    // unsigned case the refusal comes after the download, so exactly one request was made before
    // the session ended, and a second would be an error.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), installerAsked), c.signedInstaller ? 0 : 1)
        << "the installer was asked for after the session ended";
    // Not checked for the unsigned installer, whose download had already opened the window before
    // the box came up.
    if (c.signedInstaller) {
        EXPECT_EQ(windows.Shown(), 0) << "the update window opened after the session ended";
    }
    // Neither the installer nor the browser was started, nor logged as started.
    EXPECT_EQ(LoggedText(sandbox).find("Ejecuta comando"), std::string::npos);
    EXPECT_FALSE(browser->Started());
    for (const auto& entry : std::filesystem::directory_iterator(WorkFolder()))
        EXPECT_EQ(entry.path(), std::filesystem::path(TempLogName)) << "left behind";
    // The marker is written by the installer itself, so its absence adds to what the log shows.
    EXPECT_FALSE(std::filesystem::exists(Marker()));
}

// The first two cases stop at the same box but differ in what would follow, the installer's
// download or the browser. The third stops after a download that was refused.
INSTANTIATE_TEST_SUITE_P(
    Boxes, SessionEndWhileABoxIsUpTest,
    ::testing::Values(
        BoxUpCase{"the update's message, before the installer's download", "MENSAJE=Cierre los demás programas\n", true,
                  true, MsgType::Information, "Cierre los demás programas"},
        BoxUpCase{"the update's message, before the page opens", "MENSAJE=Cierre los demás programas\n", true, false,
                  MsgType::Information, "Cierre los demás programas"},
        BoxUpCase{"the refusal of an installer, before the page opens", "", false, true, MsgType::Error,
                  "No se ha instalado la nueva versión del programa. El fichero de versiones no trae la firma del "
                  "instalador.\r\nSe abrirá la página de la actualización en el navegador."}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(SelfUpdateTest, DemonstrationPathAlwaysAsksForTheFolder)
{
    UseKey(key);
    PublishInstaller("setup.sh", &key);
    // The chosen folder has to exist beforehand; the answer to the folder question is queued
    // before the check runs.
    std::filesystem::create_directories(sandbox.File("elegida"));
    ui.QueueFolder(sandbox.File("elegida"));
    ExpectOffer();
    ui.Expect(MsgType::Information, kEnding, ModalResult::OK, mbOK);
    EXPECT_TRUE(CheckEnds(true));
    ASSERT_TRUE(WaitForFile(Marker()));
    // The question comes up once although the work folder exists and would do for the ordinary
    // path.
    ASSERT_EQ(ui.FolderQuestions().size(), 1u);
    EXPECT_EQ(ui.FolderQuestions()[0].Title, "Seleccione el directorio");
    EXPECT_TRUE(std::filesystem::exists(sandbox.File("elegida/setup.sh")));
    // The choice replaces the work folder; no second copy may be left there.
    EXPECT_FALSE(std::filesystem::exists(WorkFolder() + "/setup.sh"));
}

TEST_F(SelfUpdateTest, CancelledFolderPickerDownloadsNothingAndSaysNothing)
{
    UseKey(key);
    PublishInstaller("setup.sh", &key);
    // An empty answer stands for a cancelled picker.
    ui.QueueFolder("");
    ExpectOffer();
    // No error box is expected: cancelling is the user's own decision, and the program goes on.
    EXPECT_FALSE(CheckEnds(true));
    EXPECT_FALSE(result);
    // The version file was the only request, so the folder is asked for before anything is
    // downloaded.
    EXPECT_EQ(Site().RequestedPaths(), std::vector<std::string>{"/tarvel/tarvel.ini"});
}

TEST_F(SelfUpdateTest, UpdateUrlWithoutAFileNameIsRefused)
{
    UseKey(key);
    // The last part of these addresses is empty, ".." or ".". None of them can name a file inside
    // the folder, and ".." would point to the one above it.
    for (const char* url : {"${FILESERVER}/descargas/", "${FILESERVER}/descargas/..", "${FILESERVER}/."}) {
        Site().WriteVersionFile(std::string("[ZEPLO]\nVERSION=2.3\nURLUPDATE=") + url + "\n");
        ExpectOffer();
        ExpectError("la dirección de la actualización no indica un nombre de fichero válido");
        EXPECT_FALSE(CheckEnds()) << url;
    }
    EXPECT_EQ(Site().RequestedPaths().size(), 3u); // the version file alone, each time
}

// A name with a quote could start another file than the one checked: a
// genuine signed installer published under it is refused, nothing saved or run.
TEST_F(SelfUpdateTest, QuotedInstallerNameIsRefusedAndNothingStarts)
{
    UseKey(key);
    // The installer and its signature are in order, so the name is the only ground for refusing
    // it.
    PublishInstaller("gestor\"_setup.sh", &key);
    // A second file is published under the same name without the quote, the one that might be
    // reached if the quote were lost on the way to a command line.
    Site().WriteWww("descargas/gestor_setup.sh", InstallerScript());
    ExpectOffer();
    ExpectError("la dirección de la actualización no indica un nombre de fichero válido");
    EXPECT_FALSE(CheckEnds());
    EXPECT_FALSE(std::filesystem::exists(Marker()));
    EXPECT_FALSE(std::filesystem::exists(WorkFolder() + "/gestor\"_setup.sh"));
    // Refused by its name alone, before the installer is asked for.
    EXPECT_EQ(Site().RequestedPaths(), std::vector<std::string>{"/tarvel/tarvel.ini"});
}

TEST_F(SelfUpdateTest, InstallerThatCannotBeCreatedIsToldAndNothingRuns)
{
    UseKey(key);
    PublishInstaller("setup.sh", &key);
    // A folder cannot be opened for writing as a file, so creating the installer fails whatever
    // rights the test runs with.
    std::filesystem::create_directories(WorkFolder() + "/setup.sh"); // a folder in its place
    ExpectOffer();
    ExpectError("No se puede crear el fichero " + WorkFolder() + "/setup.sh: Es un directorio");
    EXPECT_FALSE(CheckEnds());
    EXPECT_FALSE(std::filesystem::exists(Marker()));
}

TEST_F(SelfUpdateTest, InstallerRequestFailuresAreTold)
{
    UseKey(key);
    // Well below the 3000 ms for which the server stalls, so those cases end by the time-out and
    // not by the late answer.
    context.Timeouts.Server = 300;
    PublishInstaller("setup.sh", &key);
    // Four ways for the request to fail: an error status, no answer at all, an answer that stops
    // after 10 bytes, and a connection closed after 10 bytes. A stall before the answer and one
    // within it give the same message.
    const struct {
        const char* faults;
        std::string message;
    } cases[] = {
        {R"([{"match": "setup.sh", "action": "status", "code": 404}])",
         "No se encuentra el recurso en el servidor 127.0.0.1 (HTTP 404)"},
        {R"([{"match": "setup.sh", "action": "stall", "ms": 3000}])",
         "Tiempo de espera agotado esperando la respuesta del servidor 127.0.0.1"},
        {R"([{"match": "setup.sh", "action": "stall_body", "bytes": 10, "ms": 3000}])",
         "Tiempo de espera agotado esperando la respuesta del servidor 127.0.0.1"},
        {R"([{"match": "setup.sh", "action": "truncate", "bytes": 10}])",
         "La conexión con el servidor 127.0.0.1 se cerró antes de terminar la transferencia"},
    };
    for (const auto& c : cases) {
        // The match names the installer only, so the version file is still served and the offer
        // still appears in each case.
        Site().Server().SetFaults(c.faults);
        ExpectOffer();
        ExpectError(c.message);
        EXPECT_FALSE(CheckEnds()) << c.faults;
        // No partial installer, and no temporary file, is left behind.
        EXPECT_TRUE(std::filesystem::is_empty(WorkFolder())) << c.faults;
    }
    EXPECT_FALSE(std::filesystem::exists(Marker()));
}

TEST_F(SelfUpdateTest, WindowShowsPathSizesAndProgress)
{
    // Set here so that the sizes below read "1.234.567" whatever locale the tests run in.
    FormatSettings().ThousandSeparator = '.';
    Site().WriteWww("descargas/grande.bin", std::string(1234567, 'x'));
    TfudptoolsIo window(context);
    bool closedWhileRunning = false;
    int works = 0;
    // Runs during the download, the only time at which closing the window must have no effect.
    ui.SetProcessMessagesHook([&] {
        ++works;
        // Nothing may close the window under the download.
        window.close();
        // Keeps a true value once set, so a window that vanished for a single event is still
        // noticed at the end.
        closedWhileRunning = closedWhileRunning || !window.isVisible();
        QCoreApplication::processEvents();
    });
    ASSERT_TRUE(window.DownloadUpdate(Site().BaseUrl() + "/descargas/grande.bin", sandbox.Path().string()));
    const std::string path = sandbox.File("grande.bin");
    EXPECT_EQ(window.TargetPath(), path);
    // Read after the download: the labels and the bar keep their last state while the window
    // object exists.
    const UpdateControls shown(window);
    ASSERT_NE(shown.pbzeplo, nullptr);
    EXPECT_EQ(shown.lbFile->text().toStdString(), path);
    // The total and, below, the amount downloaded have the same text, because the transfer is
    // complete.
    EXPECT_EQ(shown.lbzeplot->text().toStdString(), "  1.234.567 bytes");
    EXPECT_EQ(shown.lbzeplod->text().toStdString(), "  1.234.567 bytes");
    EXPECT_EQ(shown.pbzeplo->maximum(), 1234567);
    EXPECT_EQ(shown.pbzeplo->value(), 1234567);
    // At least two work events, so that the attempts to close the window really took place while
    // the download ran.
    EXPECT_GE(works, 2);
    EXPECT_FALSE(closedWhileRunning);
    EXPECT_EQ(std::filesystem::file_size(path), 1234567u);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.windowTitle().toStdString(), "Actualizando programa");
}

TEST_F(SelfUpdateTest, MissingGivenFolderFallsBackToThePicker)
{
    Site().WriteWww("descargas/setup.sh", InstallerScript());
    ui.QueueFolder(sandbox.Path().string());
    TfudptoolsIo window(context);
    // The given folder does not exist. It is not created; the user is asked instead, and the
    // answer queued above is the sandbox itself.
    ASSERT_TRUE(window.DownloadUpdate(Site().BaseUrl() + "/descargas/setup.sh", sandbox.File("no-existe")));
    // The target path follows the folder picked, not the one passed in.
    EXPECT_EQ(window.TargetPath(), sandbox.File("setup.sh"));
    EXPECT_EQ(ui.FolderQuestions().size(), 1u);
}

} // namespace
