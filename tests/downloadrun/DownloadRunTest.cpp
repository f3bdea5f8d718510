// The download run of the client's core, without a window or a Qt
// application: a fake view, the scripted Ui and the sample servers.
#include "FakeView.h"

#include "client/DownloadRun.h"
#include "client/DownloadTexts.h"
#include "client/ServerSettings.h"
#include "platform/Md5.h"
#include "platform/SysUtils.h"
#include "support/FileSizeLimit.h"
#include "support_download/DownloadServers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class RunTest : public DownloadServerTest {
protected:
    void Prepare(TDownloadRun& run)
    {
        view.folder = sandbox.Path().string();
        run.FUserName = program->CodigoN;
        run.SetFiles(&files);
        run.FProgram = program.get();
        run.FReportHttp = &reportHttp;
        run.FSerialNumber = serial;
    }
    // Cancels as the user does once when holds in a progress event.
    void CancelWhen(TDownloadRun& run, const std::function<bool()>& when)
    {
        ui.SetProcessMessagesHook([this, &run, when] {
            if (run.Running() && !run.Cancelled() && when())
                run.CancelRun();
        });
    }
    bool Travelling() const { return view.Status().find(" bytes de ") != std::string::npos; }
    // What a run cancelled during its first file's transfer leaves.
    void ExpectCancelledInFirstFile(const TDownloadRun& run)
    {
        EXPECT_TRUE(run.Cancelled());
        EXPECT_FALSE(run.Running());
        EXPECT_FALSE(run.GetCompleted());
        EXPECT_FALSE(run.GetLastFileVerified());
        EXPECT_EQ(view.Verified(0), "ERROR");
        EXPECT_EQ(view.Verified(1), "");
        EXPECT_TRUE(view.buttonIdle);
        EXPECT_TRUE(ui.Boxes().empty());
        // The start report alone: no end report after a cancel.
        const auto reports = Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].Param("ACTION"), "3");
        EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
    }
    // A cancelled transfer leaves the file that was there before, and no temporary.
    void PutEarlier(const std::string& name) { sandbox.Write(name, kEarlier); }
    void ExpectEarlierKept(const std::string& name)
    {
        EXPECT_EQ(sandbox.Read(name), kEarlier);
        for (const auto& entry : fs::directory_iterator(sandbox.Path()))
            EXPECT_EQ(entry.path().filename().string(), name);
    }
    static constexpr const char* kEarlier = "la versión anterior\n";

    FakeView view;
};

TEST_F(RunTest, FtpRunFetchesVerifiesAndReportsEveryFile)
{
    const ServedFile setup = PrgFile("conta/2024/conta_setup.exe");
    const ServedFile datos = PrgFile("conta/2024/conta_datos.zip");
    FtpProgram({setup, datos});
    ctx.Timeouts.Server = 2500;
    TFtpDownloadRun run(ctx, view);
    Prepare(run);
    EXPECT_EQ(view.Cell(0, 0), "Fichero 1 (conta_setup.exe)");
    EXPECT_EQ(view.Cell(1, 1), "       70.001");
    run.DownloadAll();

    EXPECT_TRUE(run.GetCompleted());
    EXPECT_TRUE(run.GetLastFileVerified());
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(run.RunTag(), 1);
    EXPECT_FALSE(view.buttonIdle);
    EXPECT_EQ(sandbox.Read("conta_setup.exe"), setup.bytes);
    EXPECT_EQ(sandbox.Read("conta_datos.zip"), datos.bytes);
    EXPECT_EQ(view.Verified(0), "CORRECTO");
    EXPECT_EQ(view.Verified(1), "CORRECTO");
    EXPECT_EQ(view.Cell(1, TDownloadView::colDownloaded), "     70.001");
    EXPECT_EQ(view.selected, (std::vector<int>{0, 1}));
    // Each transfer ends its texts, then the connection closes.
    EXPECT_EQ(std::count(view.status.begin(), view.status.end(), "Terminado"), 2);
    EXPECT_EQ(view.Status(), "Desconectado");
    EXPECT_EQ(view.bar, 0);
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_FALSE(run.IdFTP.Connected());
    // The connect and log-in wait as long as the context says.
    EXPECT_EQ(run.IdFTP.ConnectTimeout, 2500);

    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].Param("FTP"), "127.0.0.1");
    EXPECT_EQ(reports[0].Param("NUMSERIE"), serial);
    EXPECT_EQ(reports[1].Param("RESULT"), "OK");
    EXPECT_EQ(reports[3].Param("DBYTES"), "70001");
    for (const LoggedRequest& report : reports)
        EXPECT_EQ(report.Get("sid_ok"), "true");
}

TEST_F(RunTest, WebRunFetchesDirectAndScriptFiles)
{
    const ServedFile visor = WwwFile("descargas/visor/visor_setup.exe");
    const ServedFile datos = PrgFile("conta/2024/conta_datos.zip");
    WebProgram({"fichero=" + Maker().BaseUrl() + "/descargas/visor/visor_setup.exe",
                "size=" + std::to_string(visor.size), "firmaMD5=" + visor.md5, "titfichero=Visor",
                "fichero1=/conta/2024/conta_datos.zip", "size1=" + std::to_string(datos.size),
                "firmaMD51=" + datos.md5, "titfichero1=Datos"});
    TWebDownloadRun run(ctx, view);
    Prepare(run);
    run.DownloadAll();

    EXPECT_TRUE(run.GetCompleted());
    EXPECT_TRUE(run.GetLastFileVerified());
    EXPECT_EQ(sandbox.Read("visor_setup.exe"), visor.bytes);
    EXPECT_EQ(sandbox.Read("conta_datos.zip"), datos.bytes);
    EXPECT_EQ(view.Verified(0), "CORRECTO");
    EXPECT_EQ(view.Verified(1), "CORRECTO");
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].Param("FTP"), "");
    EXPECT_EQ(reports[3].Param("RESULT"), "OK");
}

TEST_F(RunTest, FtpCancelAsByTheUserStopsTheTransferAtOnce)
{
    FtpProgram({PrgFile("lento/lento.bin"), PrgFile("conta/2024/conta_datos.zip")}, 1, SlowFtpPort());
    PutEarlier("lento.bin");
    TFtpDownloadRun run(ctx, view);
    Prepare(run);
    CancelWhen(run, [this] { return Travelling(); });
    run.DownloadAll();

    ExpectCancelledInFirstFile(run);
    EXPECT_FALSE(run.IdFTP.Connected());
    EXPECT_FALSE(FileExists(sandbox.File("conta_datos.zip")));
    ExpectEarlierKept("lento.bin");
}

TEST_F(RunTest, WebCancelDuringAStallStopsTheTransferAtOnce)
{
    const ServedFile slow = WwwFile("descargas/lento/lento.bin");
    Maker().SetFaults(R"([{"match": "lento.bin", "action": "stall_body", "bytes": 100000, "ms": 8000}])");
    WebProgram({"fichero=" + Maker().BaseUrl() + "/descargas/lento/lento.bin", "size=" + std::to_string(slow.size),
                "firmaMD5=" + slow.md5, "fichero1=/conta/2024/conta_datos.zip"});
    PutEarlier("lento.bin");
    TWebDownloadRun run(ctx, view);
    Prepare(run);
    const std::string stalled = "100000 bytes de " + std::to_string(slow.size) + " bytes.";
    CancelWhen(run, [this, stalled] { return view.Status() == stalled; });
    run.DownloadAll();

    ExpectCancelledInFirstFile(run);
    ExpectEarlierKept("lento.bin");
}

TEST_F(RunTest, CancelQuestionAnsweredCancelKeepsTheRunGoing)
{
    FtpProgram({PrgFile("conta/2024/conta_datos.zip")});
    TFtpDownloadRun run(ctx, view);
    Prepare(run);
    ExpectCancelQuestion(ModalResult::Cancel);
    ExpectCancelQuestion(ModalResult::OK);
    EXPECT_FALSE(run.ConfirmCancel());
    EXPECT_FALSE(run.Cancelled());
    EXPECT_TRUE(run.ConfirmCancel());
    EXPECT_TRUE(run.Cancelled());
    // Once cancelled, nothing more is asked.
    EXPECT_FALSE(run.ConfirmCancel());
    EXPECT_EQ(ui.Boxes().size(), 2u);
}

TEST_F(RunTest, MissingFolderIsRefusedBeforeTheRun)
{
    FtpProgram({PrgFile("conta/2024/conta_datos.zip")});
    TFtpDownloadRun run(ctx, view);
    Prepare(run);
    sandbox.Write("fichero", "x");
    for (const std::string& folder : {sandbox.File("fichero"), sandbox.File("no-existe"), std::string()}) {
        view.folder = folder;
        ui.Expect(MsgType::Error, rsDirectorioNoExiste, ModalResult::Cancel, mbCancel);
        EXPECT_FALSE(run.CheckDirectory());
    }
    view.folder = sandbox.Path().string();
    EXPECT_TRUE(run.CheckDirectory());
    EXPECT_EQ(run.RunTag(), 0);
}

// A destination the run cannot write: a folder where the file should go, or
// a device that refuses the bytes (a file-size limit fails the write as a
// full disk does). The failure is shown and the file never verifies.
TEST_F(RunTest, FtpFileThatCannotBeWrittenNeverVerifies)
{
    const ServedFile datos = PrgFile("conta/2024/conta_datos.zip");
    ServedFile free = datos;
    free.md5.clear();
    free.size = 0;
    const std::string dest = sandbox.File("conta_datos.zip");
    struct Case {
        const char* name;
        bool folder; // else a full device
        std::string box;
    } cases[] = {
        {"a folder in the way", true, "No se puede crear el fichero " + dest + ": Es un directorio"},
        {"a full device", false, "No se puede escribir el fichero " + dest + ": Fichero demasiado grande"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dest);
        if (c.folder)
            fs::create_directories(sandbox.Path() / "conta_datos.zip" / "dentro");
        Maker().ClearLog();
        FtpProgram({free});
        ui.Expect(MsgType::Error, c.box, ModalResult::OK, mbOK);
        ExpectQuestion("conta_datos.zip", ModalResult::Ignore);
        view = FakeView();
        TFtpDownloadRun run(ctx, view);
        Prepare(run);
        {
            FileSizeLimit limit(c.folder ? RLIM_INFINITY : 1000);
            run.DownloadAll();
        }

        EXPECT_EQ(view.Verified(0), "ERROR");
        EXPECT_FALSE(run.GetLastFileVerified());
        EXPECT_TRUE(run.GetCompleted());
        // The start report alone: a shown failure sends no end report.
        EXPECT_EQ(Reports().size(), 1u);
    }
}

TEST_F(RunTest, WebFileThatCannotBeWrittenIsShownAndNeverVerifies)
{
    const std::string dest = sandbox.File("conta_datos.zip");
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::string box;
    } cases[] = {
        {"a folder in the way", [this] { fs::create_directories(sandbox.Path() / "conta_datos.zip" / "dentro"); },
         "Error en la descarga del fichero No se puede crear el fichero " + dest},
        {"a full device", [this, dest] { fs::remove_all(dest); },
         "Error en la descarga del fichero No se puede escribir el fichero " + dest + ": Fichero demasiado grande"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        const bool full = std::string(c.name) == "a full device";
        Maker().ClearLog();
        WebProgram({"fichero=/conta/2024/conta_datos.zip"});
        ScriptedUi::Expected box;
        box.Type = MsgType::Error;
        box.Text = c.box;
        box.Prefix = true;
        box.Answer = ModalResult::OK;
        ui.Expect(box);
        ExpectQuestion("conta_datos.zip", ModalResult::Ignore);
        view = FakeView();
        TWebDownloadRun run(ctx, view);
        Prepare(run);
        {
            FileSizeLimit limit(full ? 1000 : RLIM_INFINITY);
            run.DownloadAll();
        }

        EXPECT_EQ(view.Verified(0), "ERROR");
        EXPECT_FALSE(run.GetLastFileVerified());
        ASSERT_GE(ui.Boxes().size(), 2u);
        // The box comes after the transfer, with the normal cursor.
        EXPECT_EQ(ui.Boxes()[ui.Boxes().size() - 2].Cursor, ScreenCursorShape::Default);
        // The start report alone: a shown failure sends no end report.
        EXPECT_EQ(Reports().size(), 1u);
    }
}

struct VerifyCase {
    const char* name;
    std::string bytes; // on disk; "<none>" for no file
    std::int32_t size;
    std::string md5; // "=" the bytes' own, "^" in capitals
    std::string result;
};

class VerifyFileTest : public RunTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyFileTest, GivesTheVerificationText)
{
    const VerifyCase& c = GetParam();
    const std::string own = Md5String(c.bytes);
    std::string md5 = c.md5 == "=" ? own : c.md5 == "^" ? UpperCase(own) : c.md5;
    if (c.bytes != "<none>")
        sandbox.Write("f.bin", c.bytes);
    TFileItem item("F", "/a/b/f.bin", md5, c.size);
    TFtpDownloadRun run(ctx, view);
    std::string result = "sin cambiar";
    run.VerifyFile(sandbox.File("f.bin"), &item, result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(view.Status(), "");
    // A transfer that failed never verifies, whatever the file and the catalogue.
    EXPECT_EQ(run.VerifyTransfer(sandbox.File("f.bin"), &item, DownloadOutcome{}), "Error, descarga incompleta");
}

INSTANTIATE_TEST_SUITE_P(
    Files, VerifyFileTest,
    ::testing::Values(VerifyCase{"SizeAndDigestMatch", "contenido", 9, "=", "OK"},
                      VerifyCase{"DigestInCapitalsMatches", "contenido", 9, "^", "OK"},
                      VerifyCase{"SizeDiffers", "contenido", 10, "=", "Error, descarga incompleta"},
                      VerifyCase{"DigestDiffers", "contenido", 9, "0123456789abcdef0123456789abcdef",
                                 "Error, MD5 fallido"},
                      VerifyCase{"NoSizeDigestDiffers", "contenido", 0, "00000000000000000000000000000000",
                                 "Error, MD5 fallido"},
                      VerifyCase{"NothingToCheck", "contenido", 0, "", "OK"},
                      VerifyCase{"MissingWithSize", "<none>", 5, "", "Error, descarga incompleta"},
                      VerifyCase{"MissingWithDigestOnly", "<none>", 0, "=", "Error, MD5 fallido"},
                      // Without size or digest the catalogue cannot judge the file.
                      VerifyCase{"MissingWithNothingToCheck", "<none>", 0, "", "OK"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTest, DigestVerificationTellsTheUserAndLetsTheWindowAnswer)
{
    sandbox.Write("f.bin", "abc");
    TFileItem item("F", "/a/b/f.bin", Md5String("abc"), 3);
    TFtpDownloadRun run(ctx, view);
    std::vector<std::string> seen;
    ui.SetProcessMessagesHook([&] { seen.push_back(view.Status()); });
    std::string result;
    run.VerifyFile(sandbox.File("f.bin"), &item, result);
    EXPECT_EQ(result, "OK");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Verificando firma digital del fichero, un momento ...");
}

// A fresh download is judged by the digest taken while it was written, with
// no second read; a transfer that put no file in place never verifies.
TEST_F(RunTest, TransferIsVerifiedByItsStreamDigestAndOnlyWhenCommitted)
{
    sandbox.Write("f.bin", "abc");
    TFileItem item("F", "/a/b/f.bin", UpperCase(Md5String("abc")), 3);
    TFtpDownloadRun run(ctx, view);
    struct Case {
        const char* name;
        DownloadOutcome outcome;
        std::string result;
        bool readsTheFile;
    };
    const std::vector<Case> cases = {
        {"stream digest of the bytes", {true, Md5String("abc"), 3}, "OK", false},
        // The stream's digest wins over the file's: it is what arrived.
        {"stream digest of other bytes", {true, Md5String("abd"), 3}, "Error, MD5 fallido", false},
        {"not in one pass: read from disk", {true, "", 3}, "OK", true},
        {"not committed", {false, Md5String("abc"), 3}, "Error, descarga incompleta", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> seen;
        ui.SetProcessMessagesHook([&] { seen.push_back(view.Status()); });
        EXPECT_EQ(run.VerifyTransfer(sandbox.File("f.bin"), &item, c.outcome), c.result);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "Verificando firma digital del fichero, un momento ..."),
                  c.readsTheFile ? 1 : 0);
    }
}

} // namespace
