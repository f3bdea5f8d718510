/*
 * Checks that a download that fails or is cancelled leaves the copy already in the folder
 * untouched, in both the FTP and the web window. The fixture writes that copy first; a test then
 * sets up the program, queues the answers to the expected boxes, runs the window and compares the
 * folder. Failures come from faults set on the server, a missing file, a cancel or a limit on file
 * size. One test goes the other way: a present file whose content has changed must be replaced.
 */
#include "DownloadFixture.h"

#include "client/ui/UDownload.h"
#include "client/ui/UWebDownload.h"
#include "platform/crypto/Md5.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace {

const std::string kEarlier = "La copia de antes, que el cliente conserva.\n";

// A download that does not complete leaves the file the folder held before,
// byte for byte, and no temporary file beside it.
class EarlierFileTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        // Written under the very name the download will use, so a transfer that wrote straight to
        // its target would destroy it.
        sandbox.Write(kName, kEarlier);
    }
    std::string Folder() const { return sandbox.Path().string(); }
    void ExpectEarlierFileKept() const
    {
        EXPECT_TRUE(sandbox.Read(kName) == kEarlier) << "the earlier file was replaced";
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(sandbox.Path()))
            names.push_back(entry.path().filename().string());
        // The listing must hold this one name, so a partial or temporary file left by the transfer
        // fails the check even when the earlier file is intact.
        EXPECT_EQ(names, std::vector<std::string>{kName});
    }
    // The web window's catalogue lines for léame.txt at its direct address,
    // without a digest (so a present copy is always fetched again).
    std::vector<std::string> WebLines() const
    {
        // The size comes from the file really served, so a fault, not a wrong catalogue entry, is
        // what makes the transfer fail.
        const ServedFile file = WwwFile("descargas/docs/" + kName);
        return {"fichero=" + Maker().BaseUrl() + "/descargas/docs/" + kName, "size=" + std::to_string(file.size),
                "firmaMD5=", "titfichero=Léame"};
    }
    // The FTP window's program for léame.txt at location, without a digest.
    void FtpLeame(const std::string& location, int port = 0)
    {
        ServedFile file = PrgFile("docs/" + kName);
        // The size stays that of the real file even when location points to a place where the
        // server has none.
        file.location = location;
        file.md5.clear();
        FtpProgram({file}, 1, port);
    }
    void ExpectErrorBox(const std::string& beginning)
    {
        ScriptedUi::Expected box;
        box.Type = MsgType::Error;
        box.Text = beginning;
        // Only the beginning has to match, because the cause that follows differs from fault to
        // fault.
        box.Prefix = true;
        box.Answer = ModalResult::OK;
        ui.Expect(std::move(box));
    }

    const std::string kName = "léame.txt";
};

TEST_F(EarlierFileTest, WebTransferCutOrRefusedLeavesTheEarlierFile)
{
    // The three faults stop the transfer at different points: after 10 bytes of the body, with a
    // status 500 instead of the file, and by a dropped connection.
    for (const char* faults :
         {R"([{"match": "docs", "action": "truncate", "bytes": 10}])",
          R"([{"match": "docs", "action": "status", "code": 500}])", R"([{"match": "docs", "action": "drop"}])"}) {
        SCOPED_TRACE(faults);
        Maker().SetFaults(faults);
        // The web window shows an error box first and then asks about the file. Ignore lets the
        // run end with the row marked ERROR.
        ExpectErrorBox("Error en la descarga del fichero ");
        ExpectQuestion(kName, ModalResult::Ignore);
        WebProgram(WebLines());
        TFWebDownload window(ctx, Inputs(), files);
        window.SetDirectory(Folder());
        Run(window);
        EXPECT_EQ(Verified(window, 0), "ERROR");
        ExpectEarlierFileKept();
    }
}

TEST_F(EarlierFileTest, WebTransferCancelledLeavesTheEarlierFile)
{
    // The server sends 100000 bytes and then nothing for 8000 ms. The cancel below waits for
    // exactly that count in the status text, so it falls in the silence, when no arriving data
    // would give the window a chance to notice it.
    Maker().SetFaults(R"([{"match": "docs", "action": "stall_body", "bytes": 100000, "ms": 8000}])");
    WebProgram(WebLines());
    TFWebDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    RunAndCancel(window, "cancel while the server sends nothing",
                 [](TDownloadFrame& w) { return w.StatusText().starts_with("100000 bytes de "); });
    EXPECT_TRUE(window.Cancelled());
    EXPECT_EQ(Verified(window, 0), "ERROR");
    ExpectEarlierFileKept();
}

TEST_F(EarlierFileTest, FtpTransferRefusedOrCancelledLeavesTheEarlierFile)
{
    // The server has the folder but not the file.
    FtpLeame("vacio/" + kName);
    // No error box is expected here, unlike in the web window: the question alone follows.
    ExpectQuestion(kName, ModalResult::Ignore);
    {
        TFDownload window(ctx, Inputs(), files);
        window.SetDirectory(Folder());
        Run(window);
        EXPECT_EQ(Verified(window, 0), "ERROR");
    }
    ExpectEarlierFileKept();

    // The slow port keeps the file travelling long enough for the progress text to be seen and the
    // cancel pressed before the end.
    FtpLeame("docs/" + kName, SlowFtpPort());
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    RunAndCancel(window, "cancel while the file travels",
                 [](TDownloadFrame& w) { return w.StatusText().find(" bytes de ") != std::string::npos; });
    EXPECT_TRUE(window.Cancelled());
    ExpectEarlierFileKept();
}

// The web window shows why its transfer failed; the FTP window leaves it to
// the verification. Neither file verifies, though the catalogue gives
// nothing to check.
TEST_F(EarlierFileTest, AFailedWriteNeverVerifies)
{
    {
        WebProgram(WebLines());
        // The cause has to be the write error, with the final path in it, so the user learns that
        // the disk side failed and not the server.
        ExpectErrorBox("Error en la descarga del fichero No se puede escribir el fichero " + sandbox.File(kName) +
                       ": Fichero demasiado grande");
        ExpectQuestion(kName, ModalResult::Ignore);
        TFWebDownload window(ctx, Inputs(), files);
        window.SetDirectory(Folder());
        // Writing past 1000 bytes fails while this object lives. Declared after the window, it is
        // lifted before the window is destroyed, and the folder is checked without it.
        FileSizeLimit limit(1000);
        Run(window);
        EXPECT_EQ(Verified(window, 0), "ERROR");
    }
    ExpectEarlierFileKept();

    // Clears the web run's requests, so that Reports below counts the FTP run alone.
    Maker().ClearLog();
    // The boxes of the first half stay in the list, so the second half is measured from here.
    const std::size_t boxes = ui.Boxes().size();
    FtpLeame("docs/" + kName);
    ExpectQuestion(kName, ModalResult::Ignore);
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    {
        FileSizeLimit limit(1000);
        Run(window);
    }
    EXPECT_EQ(Verified(window, 0), "ERROR");
    EXPECT_EQ(ui.Boxes().size(), boxes + 1); // the question alone
    ExpectEarlierFileKept();
    const auto reports = Reports();
    // A failed run sends its end report as well as the start report; a cancelled one sends only
    // the first.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].Param("RESULT"), "Error, descarga incompleta");
}

TEST_F(EarlierFileTest, APresentFileChangedOnDiskIsCaughtAndFetchedAgain)
{
    const ServedFile file = PrgFile("docs/" + kName);
    // The digest is kept here, unlike in FtpLeame, so the window has something to check a present
    // file against.
    FtpProgram({file});
    {
        TFDownload window(ctx, Inputs(), files);
        window.SetDirectory(Folder());
        Run(window);
        EXPECT_EQ(Verified(window, 0), "CORRECTO");
    }
    // Same size, one byte changed: only reading the file tells.
    std::string changed = file.bytes;
    // Flipping the lowest bit always gives a different byte and leaves the length as it was, so a
    // comparison of sizes would accept the file.
    changed[changed.size() / 2] ^= 1;
    sandbox.Write(kName, changed);
    // Drops the first run's requests; the count at the end then belongs to the second run.
    Maker().ClearLog();
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(Folder());
    Run(window);
    EXPECT_EQ(Verified(window, 0), "CORRECTO");
    EXPECT_EQ(sandbox.Read(kName), file.bytes);
    // The start and end reports show that a transfer took place, and that the file was not merely
    // checked again.
    EXPECT_EQ(Reports().size(), 2u); // fetched again
}

// A cancel confirmed in the final work event of a transfer, when every byte
// has arrived, keeps the earlier file in each window as one during the bytes
// does.
class FinalEventCancelWindowTest : public DownloadTest, public ::testing::WithParamInterface<TransferKind> {};

TEST_P(FinalEventCancelWindowTest, KeepsTheEarlierFile)
{
    const ServedFile file = SmallFileFirst(GetParam());
    // Takes the name from the file served first, since the program differs with the kind of
    // transfer.
    sandbox.Write(file.name, kEarlier);
    std::unique_ptr<TDownloadFrame> window;
    if (GetParam() == TransferKind::Ftp)
        window = std::make_unique<TFDownload>(ctx, Inputs(), files);
    else
        window = std::make_unique<TFWebDownload>(ctx, Inputs(), files);
    window->SetDirectory(sandbox.Path().string());
    // For a file of 300 bytes this is "300 bytes de 300 bytes.", the status once everything has
    // arrived but the window is still running.
    const std::string whole = std::to_string(file.size) + " bytes de " + std::to_string(file.size) + " bytes.";
    ExpectCancelQuestion(ModalResult::OK);
    // Replaces the hook set by the fixture, so it has to deliver Qt's events itself. Testing the
    // status right after that catches the last work event of the transfer. Cancelled keeps it from
    // clicking again once the question is confirmed, as only one question is expected.
    ui.SetProcessMessagesHook([&] {
        QCoreApplication::processEvents();
        if (window->Running() && !window->Cancelled() && window->StatusText() == whole)
            ClickButton(*window, "&Cancelar");
    });
    Run(*window);

    // Although every byte came in, the outcome must be that of a cancel in mid-transfer: ERROR in
    // the first row and no end report.
    ExpectCancelledInFirstFile(*window);
    EXPECT_TRUE(sandbox.Read(file.name) == kEarlier) << "the earlier file was replaced";
    // Counts the folder's entries: the earlier file and nothing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(sandbox.Path()), fs::directory_iterator()), 1);
}

// Both web kinds run in TFWebDownload, and the FTP kind in TFDownload.
INSTANTIATE_TEST_SUITE_P(EveryWindow, FinalEventCancelWindowTest,
                         ::testing::Values(TransferKind::Ftp, TransferKind::WebScript, TransferKind::WebDirect));

} // namespace
