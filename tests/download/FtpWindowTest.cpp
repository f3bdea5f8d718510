/*
 * Runs the FTP download window against local servers and checks what a run leaves behind: the
 * files, the verification column, the boxes and the reports the site received. A test describes a
 * program with FtpProgram, queues the answers to the boxes it expects, builds a TFDownload on the
 * shared context and list, sets the folder and calls Run. Faults and answers must be in place
 * before Run, because the boxes come up while it is working. The number of reports tells how far a
 * run got: none if the file was already good or the connection failed, a start alone if the
 * transfer was cancelled, a start and an end otherwise.
 */
#include "DownloadFixture.h"

#include "client/DownloadTexts.h"
#include "client/ServerSettings.h"
#include "client/ui/UDownload.h"
#include "platform/SysUtils.h"
#include "platform/ui/WorkDialog.h"
#include "support/FileSizeLimit.h"
#include "support_download/DigestReads.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>

namespace {

// What the FTP client itself says to the same connect.
std::string ConnectFailure(int port, const std::string& user, const std::string& password)
{
    // Connects with the same data as the window will and returns the error text, so the expected
    // box follows the client's and the system's own wording instead of a fixed one.
    FtpClient probe;
    probe.Host = "127.0.0.1";
    probe.Port = port;
    probe.Username = user;
    probe.Password = password;
    // The same limit that the fault test gives the window, so a server that stays silent ends both
    // attempts after the same wait.
    probe.ConnectTimeout = 300;
    try {
        probe.Connect();
    } catch (const std::exception& error) {
        return error.what();
    }
    // Returned when no fault occurs; it then fails to match the text in the box and the test shows
    // it.
    return "connected";
}

class FtpWindowTest : public DownloadTest {
protected:
    // The sandbox's root is itself the download folder, so names given to sandbox.Read and
    // sandbox.Write are the local copies.
    std::string Folder() const { return sandbox.Path().string(); }
    std::string Local(const std::string& name) const { return sandbox.File(name); }
    // Both give a fresh ServedFile by value, which lets a test change the size, digest or location
    // for itself alone.
    static ServedFile Instalacion() { return PrgFile("conta/2024/conta_setup.exe"); }
    static ServedFile Datos() { return PrgFile("conta/2024/conta_datos.zip"); }
};

TEST_F(FtpWindowTest, DownloadsVerifiesAndReportsEveryFile)
{
    FtpProgram({Instalacion(), Datos()});
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);

    // The window is a local of the test, so its grid and flags can still be read after the run has
    // ended.
    EXPECT_TRUE(window.GetCompleted());
    EXPECT_TRUE(window.GetLastFileVerified());
    EXPECT_EQ(sandbox.Read("conta_setup.exe"), Instalacion().bytes);
    EXPECT_EQ(sandbox.Read("conta_datos.zip"), Datos().bytes);
    EXPECT_EQ(Verified(window, 0), "CORRECTO");
    EXPECT_EQ(Verified(window, 1), "CORRECTO");
    // The downloaded count is padded to 11 characters: four blanks and the seven of 262.147, or
    // five blanks and the six of 70.001.
    EXPECT_EQ(Cell(window, 0, 2), "    262.147");
    EXPECT_EQ(Cell(window, 1, 2), "     70.001");
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_FALSE(window.IdFTP().Connected());

    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 4u);
    const char* names[] = {"conta_setup.exe", "conta_datos.zip"};
    // Reports alternate, so file i has its start at 2i and its end at 2i + 1: 0 and 1 for the
    // first file, 2 and 3 for the second.
    for (std::size_t i = 0; i < 2; ++i) {
        const LoggedRequest& start = reports[2 * i];
        const LoggedRequest& end = reports[2 * i + 1];
        EXPECT_EQ(start.Param("ACTION"), "3");
        EXPECT_EQ(start.Param("NUMSERIE"), serial);
        EXPECT_EQ(start.Param("FTP"), "127.0.0.1");
        EXPECT_EQ(start.Param("DIR"), "/conta/2024");
        EXPECT_EQ(start.Param("FICHERO"), names[i]);
        EXPECT_EQ(start.Param("VERSION"), "002.004.008");
        EXPECT_EQ(start.Get("sid_ok"), "true");
        EXPECT_EQ(start.Get("auth_user"), MakerServer::kDownloadUser);
        EXPECT_EQ(end.Param("ACTION"), "4");
        EXPECT_FALSE(end.Param("CODDESC").empty());
        EXPECT_EQ(end.Param("RESULT"), "OK");
        // The total from the catalogue and the bytes received agree only for a complete file.
        EXPECT_EQ(end.Param("TBYTES"), end.Param("DBYTES"));
        EXPECT_EQ(end.Get("sid_ok"), "true");
    }
    EXPECT_EQ(reports[1].Param("TBYTES"), "262147");
    // Each download gets a code of its own, even within one run.
    EXPECT_NE(reports[1].Param("CODDESC"), reports[3].Param("CODDESC"));
}

TEST_F(FtpWindowTest, PresentFileThatVerifiesIsNotFetchedAgain)
{
    // No server listens: a connection attempt would fail the file.
    FtpProgram({Instalacion()}, 1, ClosedPort());
    // The very bytes of the catalogue's file, so the digest taken from the local copy matches.
    sandbox.Write("conta_setup.exe", Instalacion().bytes);
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);

    EXPECT_TRUE(window.GetCompleted());
    EXPECT_TRUE(window.GetLastFileVerified());
    EXPECT_EQ(Verified(window, 0), "CORRECTO");
    // The row shows the full count although nothing travelled.
    EXPECT_EQ(Cell(window, 0, 2), "    262.147");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(FtpWindowTest, PresentFileWithoutDigestIsReplacedByTheServersCopy)
{
    ServedFile file = Instalacion();
    // The catalogue keeps the size but has no digest to hold the old copy against, so the file
    // must be fetched.
    file.md5.clear();
    FtpProgram({file});
    sandbox.Write("conta_setup.exe", "una copia antigua");
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);

    EXPECT_EQ(sandbox.Read("conta_setup.exe"), file.bytes);
    EXPECT_EQ(Verified(window, 0), "CORRECTO");
    // A start and an end prove that the download took place.
    EXPECT_EQ(Reports().size(), 2u);
}

// A catalogue entry that does not match what the server sends.
struct VerifyCase {
    // Also becomes the last part of the test's name, where GoogleTest takes only letters, digits
    // and underscores.
    const char* name;
    std::string location;
    std::int32_t size;  // -1: the file's own
    std::string md5;    // "=": the file's own; "^": the file's own in capitals
    std::string result; // RESULT of the end report
    std::string dbytes; // "=": the file's own size
};

// GoogleTest finds this overload by the argument's type and uses it to print the case when a test
// fails.
void PrintTo(const VerifyCase& c, std::ostream* os)
{
    *os << c.name << ": " << c.location << " size " << c.size << " md5 \"" << c.md5 << "\" -> RESULT \"" << c.result
        << "\" DBYTES " << c.dbytes;
}

class FtpVerifyTest : public FtpWindowTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(FtpVerifyTest, EndsWithTheVerificationResult)
{
    const VerifyCase& c = GetParam();
    // A location with "noexiste" has no sample file to load, so the entry is made by hand, with
    // the name taken from the location.
    const bool missing = c.location.find("noexiste") != std::string::npos;
    ServedFile file = missing ? ServedFile{c.location, ExtractFileName(c.location), "", "", 0} : PrgFile(c.location);
    // The file's real digest and size are saved before the case's values overwrite them; they are
    // what "=" refers to.
    const std::string own = file.md5;
    const std::string ownSize = std::to_string(file.size);
    // Only -1 keeps the real size. A 0 is passed on, as a catalogue entry without a size.
    if (c.size >= 0)
        file.size = c.size;
    // "=" gives the digest as it is and "^" the same digest in capitals; other texts are used
    // literally, so an empty one means that there is no digest.
    file.md5 = c.md5 == "=" ? own : c.md5 == "^" ? UpperCase(own) : c.md5;
    FtpProgram({file});
    const bool ok = c.result == "OK";
    // A file that verifies must raise no question, so one is queued only for the failing cases.
    if (!ok)
        ExpectQuestion(file.name, ModalResult::Ignore);
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);

    EXPECT_EQ(Verified(window, 0), ok ? "CORRECTO" : "ERROR");
    // Ignore lets the run go on to its end, so it counts as completed even with a failed file. The
    // verification flag is what tells the two apart.
    EXPECT_TRUE(window.GetCompleted());
    EXPECT_EQ(window.GetLastFileVerified(), ok);
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].Param("RESULT"), c.result);
    // TBYTES follows the catalogue and DBYTES what arrived. In the WrongSize case they are 70000
    // and 70001, and that one byte is enough to call the download incomplete.
    EXPECT_EQ(reports[1].Param("TBYTES"), std::to_string(file.size));
    EXPECT_EQ(reports[1].Param("DBYTES"), c.dbytes == "=" ? ownSize : c.dbytes);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, FtpVerifyTest,
    ::testing::Values(
        VerifyCase{"DigestInCapitals", "conta/2024/conta_datos.zip", -1, "^", "OK", "="},
        VerifyCase{"NoSizeNoDigest", "conta/2024/conta_datos.zip", 0, "", "OK", "="},
        VerifyCase{"WrongSize", "conta/2024/conta_datos.zip", 70000, "=", "Error, descarga incompleta", "="},
        VerifyCase{"WrongDigest", "conta/2024/conta_datos.zip", -1, "0123456789abcdef0123456789abcdef",
                   "Error, MD5 fallido", "="},
        VerifyCase{"MissingOnServer", "conta/2024/noexiste.zip", 1200, "", "Error, descarga incompleta", "0"},
        // A failed retrieval never verifies, even when the catalogue has nothing to check.
        VerifyCase{"MissingWithoutSizeOrDigest", "conta/2024/noexiste.zip", 0, "", "Error, descarga incompleta", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file larger than the program may write (as on a full disk): the
// question comes first, with no box before it, the end report says the file
// is incomplete and counts the bytes the disk took, and Abort leaves the
// folder as it was.
TEST_F(FtpWindowTest, FileLargerThanTheProgramMayWriteIsAskedForFirst)
{
    const ServedFile big = PrgFile("docs/léame.txt");
    // The file must exceed the limit set below, or the write would never fail.
    ASSERT_GT(big.size, 2000000);
    FtpProgram({big, Datos()});
    ExpectQuestion(big.name, ModalResult::Abort);
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    {
        // Scoped to the run alone, so the limit is gone when the results are checked.
        FileSizeLimit limit(2000000);
        Run(window);
    }

    // Exactly one box: the question itself, with no write error shown before it.
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].Text, FormatText(rsErrorDescargaFichero, {big.name}));
    EXPECT_EQ(Verified(window, 0), "ERROR");
    EXPECT_FALSE(window.GetCompleted());
    const auto reports = Reports();
    // Both reports belong to the first file; Abort kept the second from starting.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].Param("ACTION"), "4");
    EXPECT_EQ(reports[1].Param("RESULT"), "Error, descarga incompleta");
    EXPECT_EQ(reports[1].Param("DBYTES"), "2000000");
    // The partial file of 2000000 bytes has been removed as well.
    EXPECT_TRUE(std::filesystem::is_empty(Folder()));
}

// Each value stops the run before any file travels, at the login, the folder change, the connect
// or the greeting.
enum class FtpFault { LoginRefused, MissingFolder, ConnectionRefused, NeverGreets };

struct ServerFault {
    const char* name;
    FtpFault fault;
};

void PrintTo(const ServerFault& c, std::ostream* os)
{
    *os << c.name;
}

class FtpServerFaultTest : public FtpWindowTest, public ::testing::WithParamInterface<ServerFault> {};

TEST_P(FtpServerFaultTest, ShowsTheFailureMarksTheRowAndAsks)
{
    const FtpFault fault = GetParam().fault;
    // Only account 2 of the copy gets a wrong password. Account 1 stays good, so the other faults
    // cannot be taken for a refused login.
    ServerSettings servers = ctx.Servers;
    servers.FtpPasswords[2] = "no-es-la-clave";
    UseServers(servers);
    SilentListener silent;
    // The refused login and the missing folder need the working server; the other two replace it
    // by its port alone.
    const int port = fault == FtpFault::ConnectionRefused ? ClosedPort()
                     : fault == FtpFault::NeverGreets     ? silent.Port()
                                                          : FtpPort();
    const int codigo = fault == FtpFault::LoginRefused ? 2 : 1;
    ServedFile file = Datos();
    // A year that the server has no folder for, while the login itself succeeds.
    if (fault == FtpFault::MissingFolder)
        file.location = "conta/2023/conta_datos.zip";
    // The second file is a good one, there to show that Abort leaves it untouched.
    FtpProgram({file, Instalacion()}, codigo, port);
    // A missing folder has a fixed text. For the other faults the text is taken from a probe with
    // the same port, user and password, which also runs before the window connects.
    const std::string box =
        fault == FtpFault::MissingFolder
            ? "Error en la conexión con el servidor . No se encuentra el directorio"
            : FormatText(rsErrorConexionServidor,
                         {"127.0.0.1: " + ConnectFailure(port, servers.FtpUsers[static_cast<std::size_t>(codigo)],
                                                         servers.FtpPasswords[static_cast<std::size_t>(codigo)])});
    ui.Expect(MsgType::Error, box, ModalResult::OK, mbOK);
    // Queued after the error box: the failure is shown first, and only then comes the question
    // about the file.
    ExpectQuestion(file.name, ModalResult::Abort);
    TFDownload window(ctx, Inputs(), files);
    // Set before Run, so that the server which never greets holds the test for a moment only.
    ctx.Timeouts.Server = 300;
    window.SetDirectory(Folder());
    Run(window);

    ASSERT_FALSE(ui.Boxes().empty());
    // The box must appear with the normal pointer, not with the one shown during work.
    EXPECT_EQ(ui.Boxes().front().Cursor, ScreenCursorShape::Default);
    EXPECT_EQ(Verified(window, 0), "ERROR");
    EXPECT_EQ(Verified(window, 1), "");
    EXPECT_FALSE(window.GetCompleted());
    EXPECT_FALSE(window.IdFTP().Connected());
    // The status follows the connection to its close, as after a normal end.
    EXPECT_EQ(window.StatusText(), "Desconectado");
    EXPECT_FALSE(FileExists(Local(file.name)));
    // The start report is sent only once the connection and the folder are good, so these faults
    // leave no trace on the site.
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
}

INSTANTIATE_TEST_SUITE_P(Servers, FtpServerFaultTest,
                         ::testing::Values(ServerFault{"LoginRefused", FtpFault::LoginRefused},
                                           ServerFault{"MissingFolder", FtpFault::MissingFolder},
                                           ServerFault{"ConnectionRefused", FtpFault::ConnectionRefused},
                                           ServerFault{"NeverGreets", FtpFault::NeverGreets}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FtpWindowTest, ServerThatIsNoPlainHostNameIsRefused)
{
    FtpProgram({Datos()});
    // Changed after the program is built. The slash and the semicolon cannot belong to a host
    // name, so the name itself must be refused, with an error box before the usual question.
    program->FtpBase = "127.0.0.1/conta;rm";
    ui.Expect(MsgType::Error,
              "Error en la conexión con el servidor 127.0.0.1/conta;rm: El nombre del servidor FTP no es válido",
              ModalResult::OK, mbOK);
    ExpectQuestion("conta_datos.zip", ModalResult::Abort);
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);
    EXPECT_EQ(Verified(window, 0), "ERROR");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(FtpWindowTest, CloseButtonWhileIdleClosesWithoutQuestion)
{
    FtpProgram({Datos()});
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    ModalDriver driver;
    // Closes the window before a run was started; the good program and folder make sure that
    // nothing else holds it back.
    driver.When<TFDownload>("close", [](TFDownload& w) { w.close(); });
    window.exec();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.GetCompleted());
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_FALSE(FileExists(Local("conta_datos.zip")));
}

TEST_F(FtpWindowTest, AccountOutsideTheTableFailsEveryFileAtOnce)
{
    // The account table has 14 entries, 0 to 13, so 14 is the first number outside it.
    FtpProgram({Instalacion(), Datos()}, 14);
    ExpectQuestion("conta_setup.exe", ModalResult::Ignore);
    ExpectQuestion("conta_datos.zip", ModalResult::Ignore);
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);

    // Both questions are answered with Ignore, so the run reaches its end, although no file was
    // verified.
    EXPECT_TRUE(window.GetCompleted());
    EXPECT_FALSE(window.GetLastFileVerified());
    EXPECT_TRUE(Reports().empty());
    // The rows stay empty instead of showing ERROR, since the files fail before they are worked
    // on.
    EXPECT_EQ(Verified(window, 0), "");
    EXPECT_EQ(Verified(window, 1), "");
}

TEST_F(FtpWindowTest, UserNameOfTheProgramKeepsThePasswordOfTheTable)
{
    ServerSettings servers = ctx.Servers;
    // Account 3 pairs a name the server does not accept with a password that fits another user, so
    // the login works only if the name comes from the inputs and the password from the table.
    servers.FtpUsers[3] = "nadie";
    servers.FtpPasswords[3] = "ftpclave01";
    UseServers(servers);
    FtpProgram({Datos()}, 3);
    TDownloadInputs inputs = Inputs();
    inputs.UserName = "norvex01";
    TFDownload window(ctx, inputs, files);
    window.SetDirectory(Folder());
    Run(window);
    EXPECT_EQ(Verified(window, 0), "CORRECTO");
    EXPECT_EQ(window.IdFTP().Username, "norvex01");

    // Without it the table's user name is refused with that password.
    std::filesystem::remove(Local("conta_datos.zip"));
    ui.Expect(MsgType::Error,
              FormatText(rsErrorConexionServidor, {"127.0.0.1: " + ConnectFailure(FtpPort(), "nadie", "ftpclave01")}),
              ModalResult::OK, mbOK);
    ExpectQuestion("conta_datos.zip", ModalResult::Abort);
    TFDownload other(ctx, Inputs(), files);
    other.SetDirectory(Folder());
    Run(other);
    // With no user name in the inputs, the table's own one is used.
    EXPECT_EQ(other.IdFTP().Username, "nadie");
    EXPECT_EQ(Verified(other, 0), "ERROR");
}

TEST_F(FtpWindowTest, RetrySendsANewStartReportAndGetsANewCode)
{
    ServedFile file = Datos();
    // The right digest is kept for the callback, which puts it back before the retry.
    const std::string good = file.md5;
    file.md5 = "00000000000000000000000000000000";
    FtpProgram({file});
    // While the question is up the catalogue is mended and the local copy
    // spoilt, so the retry fetches the file again and verifies it.
    ExpectQuestion(file.name, ModalResult::Retry, [this, good] {
        program->File(0)->MD5 = good;
        // Without this the copy from the first attempt would verify against the mended digest, and
        // the retry would send no reports.
        sandbox.Write("conta_datos.zip", "estropeado");
    });
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);

    EXPECT_TRUE(window.GetCompleted());
    EXPECT_EQ(Verified(window, 0), "CORRECTO");
    const auto reports = Reports();
    // Two attempts at one file, each with a start and an end report.
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[1].Param("RESULT"), "Error, MD5 fallido");
    EXPECT_EQ(reports[2].Param("ACTION"), "3");
    EXPECT_EQ(reports[3].Param("RESULT"), "OK");
    EXPECT_NE(reports[1].Param("CODDESC"), reports[3].Param("CODDESC"));
}

TEST_F(FtpWindowTest, AbortEndsTheRunBeforeTheNextFile)
{
    ServedFile broken = Datos();
    // The file has 70001 bytes, so a size of 5 makes a complete transfer fail its check.
    broken.size = 5;
    FtpProgram({broken, Instalacion()});
    ExpectQuestion(broken.name, ModalResult::Abort);
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);

    EXPECT_FALSE(window.GetCompleted());
    EXPECT_EQ(Verified(window, 0), "ERROR");
    EXPECT_EQ(Verified(window, 1), "");
    EXPECT_FALSE(FileExists(Local("conta_setup.exe")));
    // Both belong to the broken file, which was fetched in full before it failed.
    EXPECT_EQ(Reports().size(), 2u);
}

TEST_F(FtpWindowTest, ServerFileNameThatLeavesTheFolderIsRefused)
{
    ServedFile file = Datos();
    // Joined to the download folder, the last part ".." would name the parent folder instead of a
    // file in it.
    file.location = "conta/2024/..";
    file.name = "..";
    FtpProgram({file, Datos()});
    ui.Expect(MsgType::Error, "El nombre del fichero en el servidor no es válido: \"..\"", ModalResult::OK, mbOK);
    // Ignore lets the run go on, so the good second file shows that one refused name does not
    // spoil the rest.
    ExpectQuestion("..", ModalResult::Ignore);
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);

    EXPECT_EQ(Verified(window, 0), "ERROR");
    EXPECT_EQ(Verified(window, 1), "CORRECTO");
    // Both come from the second file; the refused name is stopped before its start report.
    EXPECT_EQ(Reports().size(), 2u);
}

TEST_F(FtpWindowTest, CancelDuringATransferClosesWithoutQuestion)
{
    // The slow server keeps the file travelling long enough for the cancel to fall in the middle
    // of it.
    FtpProgram({PrgFile("lento/lento.bin"), Datos()}, 1, SlowFtpPort());
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    // The count text appears only once bytes are arriving, so the cancel cannot come during the
    // connect.
    RunAndCancel(window, "cancel while the file travels",
                 [](TDownloadFrame& w) { return w.StatusText().find(" bytes de ") != std::string::npos; });
    ExpectCancelledInFirstFile(window);
    EXPECT_FALSE(window.IdFTP().Connected());

    // Once the cancelled run has returned, the button and the keys neither ask
    // nor start again.
    const std::size_t boxes = ui.Boxes().size();
    ClickButton(window, "&Iniciar");
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(ui.Boxes().size(), boxes);
    // Only the start report: a cancelled file sends no end report, and the presses above began no
    // new run.
    EXPECT_EQ(Reports().size(), 1u);
    EXPECT_FALSE(window.Running());
}

// The count of "N bytes de M bytes." in the status panel; -1 for other texts.
long long StatusCount(TDownloadFrame& w)
{
    const std::string text = w.StatusText();
    // The conversion stops at the first character that is no digit, so "1234 bytes de 3000 bytes."
    // gives 1234.
    return text.find(" bytes de ") == std::string::npos ? -1 : std::atoll(text.c_str());
}

TEST_F(FtpWindowTest, EscDuringATransferAsksAndCancelKeepsItGoing)
{
    FtpProgram({PrgFile("lento/lento.bin"), Datos()}, 1, SlowFtpPort());
    // Answers are queued in the order of the two presses of Esc: the first goes back to the
    // transfer, the second confirms the stop.
    ExpectCancelQuestion(ModalResult::Cancel);
    ExpectCancelQuestion(ModalResult::OK);
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    // Holds the count at the first Esc. The second step waits for a greater one, which can only
    // appear if the transfer went on after the answer Cancel.
    long long asked = -1;
    long long later = -1;
    Run(window, [&](ModalDriver& driver) {
        driver.When(
            "Enter, then Esc answered Cancel", [](QWidget& w) { return StatusCount(static_cast<TFDownload&>(w)) > 0; },
            [&asked](QWidget& w) {
                asked = StatusCount(static_cast<TFDownload&>(w));
                // Enter does nothing while the run is on; Esc asks.
                QTest::keyClick(&w, Qt::Key_Return);
                QTest::keyClick(&w, Qt::Key_Escape);
            });
        driver.When(
            "Esc answered OK once the file went on",
            [&asked](QWidget& w) { return StatusCount(static_cast<TFDownload&>(w)) > asked; },
            [&later](QWidget& w) {
                later = StatusCount(static_cast<TFDownload&>(w));
                QTest::keyClick(&w, Qt::Key_Escape);
            });
    });
    EXPECT_GT(later, asked);
    // Two boxes for two presses of Esc; a box raised by Enter would make three.
    EXPECT_EQ(ui.Boxes().size(), 2u);
    ExpectCancelledInFirstFile(window);
}

TEST_F(FtpWindowTest, CloseButtonDuringATransferAsksAndOkStopsTheRun)
{
    FtpProgram({PrgFile("lento/lento.bin"), Datos()}, 1, SlowFtpPort());
    ExpectCancelQuestion(ModalResult::OK);
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window, [](ModalDriver& driver) {
        driver.When(
            "close while the file travels",
            [](QWidget& w) { return static_cast<TFDownload&>(w).StatusText().find(" bytes de ") != std::string::npos; },
            [](QWidget& w) {
                // The close only asks for the stop. The window must not go away here, since its
                // own run is still on the stack.
                w.close();
                // The window stays until the run has returned.
                EXPECT_TRUE(w.isVisible());
            });
    });
    EXPECT_FALSE(window.GetCompleted());
    // The interrupted file is marked as failed, while the next one keeps an empty cell because it
    // was never reached.
    EXPECT_EQ(Verified(window, 0), "ERROR");
    EXPECT_EQ(Verified(window, 1), "");
}

// While the digest of a present file is read ("Verificando ..."), the window
// takes a cancel as during a transfer: the button and Esc ask, and a
// confirmed cancel or the session's end stops the digest at its next block.
// The file counts as cancelled and stays as it was.
enum class DigestStop { Button, Escape, SessionEnd };

void PrintTo(DigestStop stop, std::ostream* os)
{
    *os << (stop == DigestStop::Button ? "Button" : stop == DigestStop::Escape ? "Escape" : "SessionEnd");
}

class DigestStopTest : public FtpWindowTest, public ::testing::WithParamInterface<DigestStop> {};

TEST_P(DigestStopTest, StopsTheDigestOfAPresentFile)
{
    // No content is held in memory: only the known digest and size describe the file, whose local
    // copy is made on the next line.
    const ServedFile big{"grande/grande.bin", "grande.bin", "", kBigFileMd5, kBigFileSize};
    MakeSparseFile(Local(big.name), kBigFileSize);
    // Together with the size, this shows at the end that the file was neither written nor
    // replaced.
    const auto earlierTime = std::filesystem::last_write_time(Local(big.name));
    // No server listens: only the digest is at work.
    FtpProgram({big, Datos()}, 1, ClosedPort());
    // The end of the session stops the work without asking, so a question is queued only for the
    // button and Esc.
    if (GetParam() != DigestStop::SessionEnd)
        ExpectCancelQuestion(ModalResult::OK);
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    // Follows the reading of the file and is shared by the condition, the step and the check after
    // the run.
    DigestReads reads;
    Run(window, [&](ModalDriver& driver) {
        driver.When(
            "stop while the digest is read",
            [&reads](QWidget& w) {
                auto& frame = static_cast<TDownloadFrame&>(w);
                // All three must hold: the run is on, the status shows the verification, and
                // reading has begun but is not over. A stop outside that span would not test the
                // digest.
                return frame.Running() && frame.StatusText() == kVerifyingStatus && reads.UnderWay();
            },
            [&reads](QWidget& w) {
                // Marked just before the stop is asked for, so that the check after the run can
                // tell how much was read from then on.
                reads.Cancelled();
                switch (GetParam()) {
                case DigestStop::Button:
                    ClickButton(w, "&Cancelar");
                    break;
                case DigestStop::Escape:
                    QTest::keyClick(&w, Qt::Key_Escape);
                    break;
                case DigestStop::SessionEnd:
                    // What the session's end asks of every work window.
                    static_cast<WorkDialog&>(w).EndSession();
                    break;
                }
            });
    });

    // Reading on to the end of the file would mean that the cancel was noticed only after the
    // digest was complete.
    reads.ExpectStoppedAtTheCancel(kBigFileSize);
    EXPECT_TRUE(window.Cancelled());
    EXPECT_FALSE(window.GetCompleted());
    EXPECT_EQ(Verified(window, 0), "ERROR");
    EXPECT_EQ(Verified(window, 1), "");
    // One box for the button or Esc, none for the end of the session.
    EXPECT_EQ(ui.Boxes().size(), GetParam() == DigestStop::SessionEnd ? 0u : 1u);
    // The file was still being verified, so no start report had been sent.
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(std::filesystem::file_size(Local(big.name)), static_cast<std::uintmax_t>(kBigFileSize));
    EXPECT_EQ(std::filesystem::last_write_time(Local(big.name)), earlierTime);
}

INSTANTIATE_TEST_SUITE_P(EveryStop, DigestStopTest,
                         ::testing::Values(DigestStop::Button, DigestStop::Escape, DigestStop::SessionEnd),
                         [](const auto& info) {
                             // Reuses the printed form as the test's name; its three words hold
                             // nothing but letters, as GoogleTest needs.
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

} // namespace
