/*
 * Runs the web download window against the fixture's own server and checks the files it leaves in
 * the sandbox, the cells it shows and the requests the server logged. A test writes a catalogue
 * with WebProgram, builds a TFWebDownload from the fixture's context, inputs and files, sets its
 * directory and runs it. Fault rules and the answers to message boxes are registered before the
 * run, because the window meets them while it is running. A location with a server address is
 * fetched from that address, while a bare path goes through the program script.
 */
#include "DownloadFixture.h"

#include "client/DownloadReports.h"
#include "client/DownloadTexts.h"
#include "client/ServerSettings.h"
#include "client/UCGIFileIo.h"
#include "client/ui/UWebDownload.h"
#include "platform/SysUtils.h"
#include "platform/crypto/Md5.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

class WebWindowTest : public DownloadTest {
protected:
    std::string Folder() const { return sandbox.Path().string(); }
    std::string Local(const std::string& name) const { return sandbox.File(name); }
    std::string Direct(const std::string& path) const { return Maker().BaseUrl() + path; }

    // Catalogue lines of file n (0 the first) at location, with size and digest.
    static std::vector<std::string> FileLines(int n, const std::string& location, std::int32_t size,
                                              const std::string& md5)
    {
        // The first file's keys carry no number and the titles count from 1: n = 0 gives
        // "fichero=" with the title "Fichero 1", and n = 1 gives "fichero1=" with "Fichero 2".
        const std::string s = n == 0 ? "" : std::to_string(n);
        return {"fichero" + s + "=" + location, "size" + s + "=" + std::to_string(size), "firmaMD5" + s + "=" + md5,
                "titfichero" + s + "=Fichero " + std::to_string(n + 1)};
    }
    static std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
    {
        // The first list is taken by value, so the lines are added to a copy and the caller's list
        // stays as it was.
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // What the server-script client itself says to the same request.
    std::string DownloadFailure(const std::string& location, bool direct)
    {
        // The probe makes real requests under the fault rules then in force. They land in the same
        // log as the window's, so a caller that counts requests has to clear the log afterwards.
        TCGIFileIo probe(ctx, nullptr, TConnectionErrors::Show);
        try {
            if (direct)
                probe.DownloadUrl(location, sandbox.File("probe.tmp"));
            else
                probe.DownloadProgram(location, sandbox.File("probe.tmp"));
        } catch (const std::exception& error) {
            // Removed on both ways out, because the sandbox is also the folder the window
            // downloads into.
            DeleteFile(sandbox.File("probe.tmp"));
            return error.what();
        }
        DeleteFile(sandbox.File("probe.tmp"));
        // A transfer that works after all gives this text, which then turns up in the expected box
        // and makes the mismatch easy to read.
        return "no failure";
    }

    // The visor at its direct address as file n, without a digest.
    std::vector<std::string> VisorLines(int n = 0) const
    {
        // The size is the real one and firmaMD5 is present but empty, which is the state in which
        // the window may look for a companion digest.
        const ServedFile visor = WwwFile("descargas/visor/visor_setup.exe");
        return FileLines(n, Direct("/descargas/visor/visor_setup.exe"), visor.size, "");
    }
};

TEST_F(WebWindowTest, FetchesDirectAndScriptFilesAndReportsWithoutFtpHost)
{
    const ServedFile visor = WwwFile("descargas/visor/visor_setup.exe");
    const ServedFile datos = PrgFile("conta/2024/conta_datos.zip");
    WebProgram(Join(FileLines(0, Direct("/descargas/visor/visor_setup.exe"), visor.size, visor.md5),
                    FileLines(1, "/conta/2024/conta_datos.zip", datos.size, datos.md5)));
    TFWebDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);

    EXPECT_TRUE(window.GetCompleted());
    EXPECT_TRUE(window.GetLastFileVerified());
    EXPECT_EQ(sandbox.Read("visor_setup.exe"), visor.bytes);
    EXPECT_EQ(sandbox.Read("conta_datos.zip"), datos.bytes);
    EXPECT_EQ(Verified(window, 0), "CORRECTO");
    EXPECT_EQ(Verified(window, 1), "CORRECTO");
    // The size 70001 is shown with a dot for the thousands and padded on the left with five
    // spaces.
    EXPECT_EQ(Cell(window, 1, 2), "     70.001");

    const auto reports = Reports();
    // Each file gives a start and an end report, so entries 0 and 1 belong to the visor and 2 and
    // 3 to conta_datos.zip. The assertion stops the test before a missing entry is indexed.
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].Param("FTP"), "");
    // DIR is the location without its last part: a direct file keeps the server address in it, a
    // script file has the path alone.
    EXPECT_EQ(reports[0].Param("DIR"), Direct("/descargas/visor"));
    EXPECT_EQ(reports[0].Param("FICHERO"), "visor_setup.exe");
    EXPECT_EQ(reports[2].Param("DIR"), "/conta/2024");
    for (const LoggedRequest& report : reports)
        EXPECT_EQ(report.Get("sid_ok"), "true");
    EXPECT_EQ(reports[3].Param("RESULT"), "OK");
    // The program script was asked with the file server's account and a signature.
    const auto script = RequestsFor("getfileprgh.php");
    // One request for two files: the visor, having its own address, did not pass through the
    // script.
    ASSERT_EQ(script.size(), 1u);
    EXPECT_EQ(script[0].Param("FILE"), "/conta/2024/conta_datos.zip");
    EXPECT_EQ(script[0].Get("sid_ok"), "true");
}

TEST_F(WebWindowTest, PresentFileTakesTheCompanionDigestAndIsNotFetched)
{
    const ServedFile visor = WwwFile("descargas/visor/visor_setup.exe");
    WebProgram(VisorLines());
    // The copy has to be there before the run, since a missing file makes the window skip the
    // companion and fetch at once.
    sandbox.Write("visor_setup.exe", visor.bytes);
    TFWebDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);

    // The digest read from the companion is written into the program's own file entry, where the
    // verification finds it.
    EXPECT_EQ(program->File(0)->MD5, visor.md5);
    EXPECT_EQ(Verified(window, 0), "CORRECTO");
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(RequestsFor("visor_setup.exe.md5").size(), 1u);
    // The name is matched as part of the request, so the companion's request counts here too.
    // Fetching the file itself would make this 2.
    EXPECT_EQ(RequestsFor("visor_setup.exe").size(), 1u); // the companion alone
}

TEST_F(WebWindowTest, CompanionWithALineEndIsNotTakenAndTheFileIsFetched)
{
    const ServedFile other = WwwFile("descargas/otro/otro.bin");
    WebProgram(FileLines(0, Direct("/descargas/otro/otro.bin"), other.size, ""));
    // Some copy must exist for the companion to be asked for at all; this one has the wrong bytes,
    // so keeping it would show in the comparison below.
    sandbox.Write("otro.bin", "una copia que no vale");
    TFWebDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);

    // The refused companion leaves the entry's digest empty instead of storing a value with a line
    // end in it.
    EXPECT_EQ(program->File(0)->MD5, "");
    EXPECT_EQ(sandbox.Read("otro.bin"), other.bytes);
    EXPECT_EQ(Reports().size(), 2u);
}

TEST_F(WebWindowTest, NoCompanionForAMissingFileNorForAFileOfTheFileServer)
{
    const ServedFile datos = PrgFile("conta/2024/conta_datos.zip");
    WebProgram(Join(VisorLines(0), FileLines(1, "/conta/2024/conta_datos.zip", datos.size, "")));
    // The copy already has the right bytes, yet with no digest in the catalogue and no companion
    // to ask for, nothing confirms it and it is fetched again.
    sandbox.Write("conta_datos.zip", datos.bytes);
    TFWebDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);

    EXPECT_TRUE(RequestsFor(".md5").empty());
    EXPECT_EQ(Verified(window, 0), "CORRECTO");
    EXPECT_EQ(Verified(window, 1), "CORRECTO");
    // Two reports for each of the two files, which shows that both were downloaded.
    EXPECT_EQ(Reports().size(), 4u);
}

// One row of the table below. A row has either a box or an end report, not both: a transfer that
// fails with an error stops before its end report, while one that returns wrong content still
// sends it.
struct TransferFault {
    // Also becomes the end of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    bool direct;         // the visor at its direct address, else conta_datos.zip through the script
    std::string faults;  // the server's fault rules
    std::string missing; // a location that the server lacks, instead
    bool box;            // an error box with the client's own message
    std::string message; // that message, when the system gives it
    std::string result;  // RESULT of the end report; empty: no end report
    std::string dbytes;  // DBYTES of the end report
};

// GoogleTest finds this by the argument's type and prints it for a failing row. The faults are cut
// to 80 characters because one row carries a body of 70001.
void PrintTo(const TransferFault& c, std::ostream* os)
{
    *os << c.name << (c.direct ? ": direct" : ": through the script") << ", faults " << c.faults.substr(0, 80)
        << (c.missing.empty() ? "" : ", missing " + c.missing) << (c.box ? ", box" : ", no box") << " -> RESULT \""
        << c.result << "\" DBYTES " << c.dbytes;
}

// WebWindowTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WebTransferFaultTest : public WebWindowTest, public ::testing::WithParamInterface<TransferFault> {};

TEST_P(WebTransferFaultTest, EndsTheFileInErrorAndAsks)
{
    const TransferFault& c = GetParam();
    // This file supplies the catalogue's size and digest even in the rows whose location names
    // something the server lacks.
    const ServedFile file =
        c.direct ? WwwFile("descargas/visor/visor_setup.exe") : PrgFile("conta/2024/conta_datos.zip");
    std::string location = c.direct ? Direct("/descargas/visor/visor_setup.exe") : "/conta/2024/conta_datos.zip";
    if (!c.missing.empty())
        location = c.direct ? Direct(c.missing) : c.missing;
    // Taken from the final location, so a row with a missing file expects its question and report
    // under the missing name.
    const std::string name = ExtractFileName(location);
    // Set before the probe, so that the probe and the window meet the same fault.
    Maker().SetFaults(c.faults);
    if (c.box) {
        const std::string message = DownloadFailure(location, c.direct);
        // Where the wording comes from the system the row leaves the message empty, and the
        // probe's text alone decides what the box must say.
        if (!c.message.empty()) {
            EXPECT_EQ(message, c.message);
        }
        ui.Expect(MsgType::Error, "Error en la descarga del fichero " + message, ModalResult::OK, mbOK);
    }
    // Ignore accepts the failed file and lets the run go on to its end, hence a window that is
    // completed but not verified.
    ExpectQuestion(name, ModalResult::Ignore);
    // Drops the probe's requests, leaving those of the window alone to be counted.
    Maker().ClearLog();
    WebProgram(FileLines(0, location, file.size, file.md5));
    TFWebDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);

    EXPECT_EQ(Verified(window, 0), "ERROR");
    EXPECT_TRUE(window.GetCompleted());
    EXPECT_FALSE(window.GetLastFileVerified());
    // The busy cursor must be put back on the failing paths as well.
    EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), c.result.empty() ? 1u : 2u);
    EXPECT_EQ(reports[0].Param("FICHERO"), name);
    if (!c.result.empty()) {
        EXPECT_EQ(reports[1].Param("RESULT"), c.result);
        EXPECT_EQ(reports[1].Param("DBYTES"), c.dbytes);
    }
}

// In the rows with an end report the byte count is what tells them apart. Replies of "ab" or "12"
// count as 0 bytes, "abc" counts 3 and "otros bytes del mismo fichero" counts its 29. The last row
// sends 70001 letters, exactly the size of conta_datos.zip, so the size check passes and the
// digest is what fails.
INSTANTIATE_TEST_SUITE_P(
    Replies, WebTransferFaultTest,
    ::testing::Values(
        TransferFault{"StatusReplyInsteadOfTheFile", false, "[]", "/conta/2024/noexiste.zip", true,
                      "El fichero seleccionado no existe en el servidor", "", ""},
        TransferFault{"NotFound", true, "[]", "/descargas/visor/noexiste.exe", true, "", "", ""},
        TransferFault{"TruncatedBody", false, R"([{"match": "conta_datos", "action": "truncate", "bytes": 1000}])", "",
                      true, "", "", ""},
        TransferFault{"DroppedConnection", false, R"([{"match": "conta_datos", "action": "drop"}])", "", true, "", "",
                      ""},
        TransferFault{"ServerError", false, R"([{"match": "conta_datos", "action": "status", "code": 500}])", "", true,
                      "", "", ""},
        // A reply that is no file leaves none: nothing of it was downloaded.
        TransferFault{"EmptyReply", false, R"([{"match": "conta_datos", "action": "reply", "body": ""}])", "", false,
                      "", "Error, descarga incompleta", "0"},
        TransferFault{"TwoLetters", false, R"([{"match": "conta_datos", "action": "reply", "body": "ab"}])", "", false,
                      "", "Error, descarga incompleta", "0"},
        TransferFault{"TwoDigitsThatAreNoStatus", false,
                      R"([{"match": "conta_datos", "action": "reply", "body": "12"}])", "", false, "",
                      "Error, descarga incompleta", "0"},
        TransferFault{"ThreeBytes", false, R"([{"match": "conta_datos", "action": "reply", "body": "abc"}])", "", false,
                      "", "Error, descarga incompleta", "3"},
        TransferFault{"OtherBytes", false,
                      R"([{"match": "conta_datos", "action": "reply", "body": "otros bytes del mismo fichero"}])", "",
                      false, "", "Error, descarga incompleta", "29"},
        // As many bytes as the catalogue says, but not its bytes.
        TransferFault{"OtherBytesOfTheSameSize", false,
                      R"([{"match": "getfileprgh", "action": "reply", "body": ")" + std::string(70001, 'x') + R"("}])",
                      "", false, "", "Error, MD5 fallido", "70001"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebWindowTest, CancelDuringAStallClosesWithoutBoxOrQuestion)
{
    const ServedFile slow = WwwFile("descargas/lento/lento.bin");
    // The server sends 100000 bytes and then falls silent for 8000 ms, long enough for the cancel
    // to arrive while nothing is being received.
    Maker().SetFaults(R"([{"match": "lento.bin", "action": "stall_body", "bytes": 100000, "ms": 8000}])");
    WebProgram(Join(FileLines(0, Direct("/descargas/lento/lento.bin"), slow.size, slow.md5), VisorLines(1)));
    TFWebDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    // The text the status panel holds during the stall. Waiting for exactly this count places the
    // cancel inside the silence, not before it.
    const std::string stalled = "100000 bytes de " + std::to_string(slow.size) + " bytes.";
    RunAndCancel(window, "cancel while the server sends nothing",
                 [&stalled](TDownloadFrame& w) { return w.StatusText() == stalled; });
    ExpectCancelledInFirstFile(window);
    EXPECT_EQ(ui.Boxes().size(), 1u); // the question alone, no error box
}

TEST_F(WebWindowTest, CloseButtonDuringARunNeverAsksAndTheRunGoesOn)
{
    const ServedFile slow = WwwFile("descargas/lento/lento.bin");
    // A short stall of 300 ms: the window can be caught running, and the transfer still finishes
    // by itself.
    Maker().SetFaults(R"([{"match": "lento.bin", "action": "stall_body", "bytes": 100000, "ms": 300}])");
    WebProgram(Join(FileLines(0, Direct("/descargas/lento/lento.bin"), slow.size, slow.md5), VisorLines(1)));
    TFWebDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window, [](ModalDriver& driver) {
        // The driver hands over a plain QWidget. The cast holds because the window being run here
        // is a TFWebDownload.
        driver.When(
            "close while the file travels", [](QWidget& w) { return static_cast<TFWebDownload&>(w).Running(); },
            [](QWidget& w) {
                // The window must refuse the close event while it runs. Were it accepted, the
                // window would be hidden at once, which the next line would see.
                w.close();
                EXPECT_TRUE(w.isVisible());
            });
    });
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_TRUE(window.GetCompleted());
    EXPECT_EQ(Verified(window, 0), "CORRECTO");
    EXPECT_EQ(Verified(window, 1), "CORRECTO");
}

TEST_F(WebWindowTest, AccountGateUsesOnlyTheSizeOfTheTable)
{
    WebProgram(VisorLines(), 14);
    ExpectQuestion("visor_setup.exe", ModalResult::Ignore);
    TFWebDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);
    EXPECT_TRUE(window.GetCompleted());
    EXPECT_FALSE(window.GetLastFileVerified());
    // The account is refused before the server is contacted, so not even a start report is logged.
    EXPECT_TRUE(Maker().Requests().empty());

    // A negative account is no index, but the web window needs none.
    WebProgram(VisorLines(), -1);
    TFWebDownload other(ctx, Inputs(), files);
    other.SetDirectory(Folder());
    Run(other);
    EXPECT_EQ(Verified(other, 0), "CORRECTO");
}

TEST_F(WebWindowTest, FailedStartReportLeavesTheCodeEmptyAndTheDownloadGoesOn)
{
    // Start reports carry ACTION=3 and end reports ACTION=4, so this rule makes the first fail and
    // leaves the second alone.
    Maker().SetFaults(R"([{"match": "ACTION=3", "action": "status", "code": 500}])");
    WebProgram(VisorLines());
    TFWebDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);
    EXPECT_EQ(Verified(window, 0), "CORRECTO");
    const auto reports = Reports();
    // The failed start report is logged too, which puts the end report at index 1.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].Param("ACTION"), "4");
    // With no usable answer to the start report there is no code to send back, and the end report
    // goes out with the field empty.
    EXPECT_EQ(reports[1].Param("CODDESC"), "");
    EXPECT_EQ(reports[1].Get("sid_ok"), "true");
}

TEST_F(WebWindowTest, UnreachableDownloadServerStopsNothing)
{
    ServerSettings servers = ctx.Servers;
    // Only the address for the reports moves to a closed port; the visor's direct address still
    // points at the running server.
    servers.DownloadUrl = "http://127.0.0.1:" + std::to_string(ClosedPort());
    UseServers(servers);
    const ServedFile visor = WwwFile("descargas/visor/visor_setup.exe");
    WebProgram(FileLines(0, Direct("/descargas/visor/visor_setup.exe"), visor.size, visor.md5));
    TFWebDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);
    EXPECT_EQ(Verified(window, 0), "CORRECTO");
    EXPECT_TRUE(window.GetLastFileVerified());
    EXPECT_TRUE(ui.Boxes().empty());
}

} // namespace

namespace {

TEST_F(WebWindowTest, ReportsNeverWaitWithoutATimeOut)
{
    // The time-outs go with every report, not with the client that sends it.
    WebProgram(VisorLines());
    TFWebDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);
    EXPECT_EQ(Reports().size(), 2u);
    // Reads the limits from the request that DownloadReportRequest builds, since a limit set on
    // one client would not follow a report sent by another.
    EXPECT_EQ(DownloadReportRequest(ctx).ConnectTimeout, 20000);
    EXPECT_EQ(DownloadReportRequest(ctx).ReadTimeout, 20000);
}

} // namespace

namespace {

TEST_F(WebWindowTest, DirectFilesOnAnotherServerGetNoAccount)
{
    // The same server by another name is another server for the account.
    const ServedFile visor = WwwFile("descargas/visor/visor_setup.exe");
    const std::string other = "http://localhost:" + std::to_string(Maker().Port());
    WebProgram(FileLines(0, other + "/descargas/visor/visor_setup.exe", visor.size, ""));
    // An old copy makes the window ask for the companion first, so both kinds of request are
    // checked for the account.
    sandbox.Write("visor_setup.exe", "copia antigua");
    TFWebDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);
    EXPECT_EQ(Verified(window, 0), "CORRECTO");
    const auto requests = RequestsFor("/descargas/visor/visor_setup.exe");
    // The path is also the beginning of the companion's path, so both requests match it.
    ASSERT_EQ(requests.size(), 2u); // the companion, then the file
    for (const LoggedRequest& request : requests)
        EXPECT_EQ(request.Get("authorization"), "false") << request.Get("path");
}

} // namespace
