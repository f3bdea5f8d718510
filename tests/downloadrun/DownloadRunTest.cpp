// The download run of the client's core, without a window or a Qt
// application: a fake view, the scripted Ui and the sample servers.
#include "FakeView.h"

#include "client/DownloadRun.h"
#include "client/DownloadTexts.h"
#include "client/ServerSettings.h"
#include "platform/SessionStop.h"
#include "platform/SysUtils.h"
#include "platform/crypto/Md5.h"
#include "platform/net/NetTransfer.h"
#include "support/FileSizeLimit.h"
#include "support_download/DigestReads.h"
#include "support_download/DownloadServers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>

namespace fs = std::filesystem;

void PrintTo(TVerification verification, std::ostream* os)
{
    *os << VerificationText(verification);
}

namespace {

class RunTest : public DownloadServerTest {
protected:
    // Shows the files and the folder, as the window does before a run.
    void Prepare(TDownloadRun& run)
    {
        view.folder = sandbox.Path().string();
        run.ShowFiles();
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
    // The name of a transfer's temporary file in the folder; empty when none.
    std::string TemporaryFile() const
    {
        for (const auto& entry : fs::directory_iterator(sandbox.Path()))
            if (entry.path().filename().string().starts_with(".descarga-"))
                return entry.path().filename().string();
        return {};
    }
    // What a run cancelled during its first file leaves. started: its
    // transfer began, so its start report went.
    void ExpectCancelledInFirstFile(const TDownloadRun& run, bool started = true)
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
        ASSERT_EQ(reports.size(), started ? 1u : 0u);
        for (const LoggedRequest& report : reports)
            EXPECT_EQ(report.Param("ACTION"), "3");
        EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
    }
    // A cancelled transfer leaves the file that was there before, and no temporary.
    void PutEarlier(const std::string& name) { sandbox.Write(name, kEarlier); }
    void ExpectEarlierKept(const std::string& name)
    {
        EXPECT_TRUE(sandbox.Read(name) == kEarlier) << "the earlier file was replaced";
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
    TFtpDownloadRun run(ctx, view, Inputs(), files);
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
                "fichero1=/conta/2024/conta_datos.zip", "size1=" + std::to_string(datos.size), "firmaMD51=" + datos.md5,
                "titfichero1=Datos"});
    TWebDownloadRun run(ctx, view, Inputs(), files);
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
    TFtpDownloadRun run(ctx, view, Inputs(), files);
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
    TWebDownloadRun run(ctx, view, Inputs(), files);
    Prepare(run);
    const std::string stalled = "100000 bytes de " + std::to_string(slow.size) + " bytes.";
    CancelWhen(run, [this, stalled] { return view.Status() == stalled; });
    run.DownloadAll();

    ExpectCancelledInFirstFile(run);
    ExpectEarlierKept("lento.bin");
}

// The session's end stops the transfer in the network layer before the
// window takes it in (its box may be up): the run ends as after the user's
// cancel, with no question, no end report and the earlier file kept.
class SessionEndRunTest : public RunTest, public ::testing::WithParamInterface<TransferKind> {
protected:
    ~SessionEndRunTest() override { ResetSessionStop(); }
};

TEST_P(SessionEndRunTest, EndsAsTheUsersCancel)
{
    std::unique_ptr<TDownloadRun> run;
    if (GetParam() == TransferKind::Ftp) {
        FtpProgram({PrgFile("lento/lento.bin"), PrgFile("conta/2024/conta_datos.zip")}, 1, SlowFtpPort());
        run = std::make_unique<TFtpDownloadRun>(ctx, view, Inputs(), files);
    } else {
        const ServedFile slow = WwwFile("descargas/lento/lento.bin");
        Maker().SetFaults(R"([{"match": "lento.bin", "action": "stall_body", "bytes": 100000, "ms": 8000}])");
        WebProgram({"fichero=" + Maker().BaseUrl() + "/descargas/lento/lento.bin", "size=" + std::to_string(slow.size),
                    "firmaMD5=" + slow.md5, "fichero1=/conta/2024/conta_datos.zip"});
        run = std::make_unique<TWebDownloadRun>(ctx, view, Inputs(), files);
    }
    PutEarlier("lento.bin");
    Prepare(*run);
    ui.SetProcessMessagesHook([this] {
        if (Travelling())
            RequestSessionStop();
    });
    run->DownloadAll();

    ExpectCancelledInFirstFile(*run);
    ExpectEarlierKept("lento.bin");
}

INSTANTIATE_TEST_SUITE_P(EveryProtocol, SessionEndRunTest,
                         ::testing::Values(TransferKind::Ftp, TransferKind::WebDirect));

// A cancel confirmed in the transfer's final work event, after the last byte
// arrived, is a cancel like any other: the file that was there stays byte for
// byte, the row shows "ERROR" and no end report follows.
class FinalEventCancelTest : public RunTest, public ::testing::WithParamInterface<TransferKind> {};

TEST_P(FinalEventCancelTest, KeepsTheEarlierFile)
{
    const ServedFile file = SmallFileFirst(GetParam());
    std::unique_ptr<TDownloadRun> run;
    if (GetParam() == TransferKind::Ftp) {
        auto ftp = std::make_unique<TFtpDownloadRun>(ctx, view, Inputs(), files);
        // A clock that stands still: the loop raises no work event, so the
        // one the run sees surely comes after the last byte.
        const auto frozen = std::chrono::steady_clock::now();
        ftp->IdFTP.SetClock([frozen] { return frozen; });
        run = std::move(ftp);
    } else {
        run = std::make_unique<TWebDownloadRun>(ctx, view, Inputs(), files);
    }
    PutEarlier(file.name);
    Prepare(*run);
    const std::string whole = std::to_string(file.size) + " bytes de " + std::to_string(file.size) + " bytes.";
    CancelWhen(*run, [this, whole] { return view.Status() == whole; });
    run->DownloadAll();

    ExpectCancelledInFirstFile(*run);
    ExpectEarlierKept(file.name);
}

INSTANTIATE_TEST_SUITE_P(EveryTransfer, FinalEventCancelTest,
                         ::testing::Values(TransferKind::Ftp, TransferKind::WebScript, TransferKind::WebDirect));

// A server that stops answering once it refused the file's folder: after
// the folder's box the connection closes within the goodbye's bound, the
// window processing its messages all the while, and the question follows.
TEST_F(RunTest, AServerSilentBehindTheFolderBoxDelaysTheQuestionAtMostTheGoodbyesBound)
{
    FtpServer silent(DownloadDataDir(), 0, FtpServer::Answers::UntilARefusal);
    ServedFile elsewhere = PrgFile("conta/2024/conta_setup.exe");
    elsewhere.location = "no-existe/conta_setup.exe";
    FtpProgram({elsewhere}, 1, silent.Port());
    TFtpDownloadRun run(ctx, view, Inputs(), files);
    Prepare(run);
    using Clock = std::chrono::steady_clock;
    Clock::time_point answered;
    Clock::time_point asked;
    int processed = 0;
    int processedWhenAsked = 0;
    ScriptedUi::Expected folderBox;
    folderBox.Type = MsgType::Error;
    folderBox.Text = FormatText(rsErrorConexionServidor, {". No se encuentra el directorio"});
    folderBox.Answer = ModalResult::OK;
    folderBox.OnShow = [&] { answered = Clock::now(); };
    ui.Expect(std::move(folderBox));
    ExpectQuestion("conta_setup.exe", ModalResult::Abort, [&] {
        asked = Clock::now();
        processedWhenAsked = processed;
    });
    ui.SetProcessMessagesHook([&] { ++processed; });
    run.DownloadAll();

    EXPECT_LT(asked - answered, NetTransfer::kGoodbyeWait + std::chrono::milliseconds(500));
    EXPECT_GE(processedWhenAsked, 10);
    EXPECT_FALSE(run.IdFTP.Connected());
    const std::vector<std::string> commands = silent.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "QUIT"), 1);
}

TEST_F(RunTest, CancelQuestionAnsweredCancelKeepsTheRunGoing)
{
    FtpProgram({PrgFile("conta/2024/conta_datos.zip")});
    TFtpDownloadRun run(ctx, view, Inputs(), files);
    Prepare(run);
    ExpectCancelQuestion(ModalResult::Cancel);
    ExpectCancelQuestion(ModalResult::OK);
    EXPECT_FALSE(run.ConfirmCancel());
    EXPECT_FALSE(run.Cancelled());
    EXPECT_TRUE(run.ConfirmCancel());
    EXPECT_TRUE(run.Cancelled());
    EXPECT_EQ(ui.Boxes().size(), 2u);
}

TEST_F(RunTest, MissingFolderIsRefusedBeforeTheRun)
{
    FtpProgram({PrgFile("conta/2024/conta_datos.zip")});
    TFtpDownloadRun run(ctx, view, Inputs(), files);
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

// What keeps the file from being put in place (a folder where it should go,
// before or during the transfer, or a device that refuses the bytes: a
// file-size limit fails the write as a full disk does) is a failed
// retrieval: no box, the end report carries "Error, descarga incompleta"
// even when the catalogue has nothing to check, and the file that was there
// stays. Any other failure of the step shows the destination in its box and
// sends no end report. The question follows either way.
TEST_F(RunTest, FtpFileThatCannotBePutInPlaceFailsQuietly)
{
    ServedFile free = PrgFile("conta/2024/conta_setup.exe");
    free.md5.clear();
    free.size = 0;
    const std::string dest = sandbox.File("conta_setup.exe");
    enum class Spoil { FolderBefore, FolderDuringTheTransfer, FullDevice, WindowFails };
    struct Case {
        const char* name;
        Spoil spoil;
        std::string box; // before the question; empty: none
        bool endReport;
        // DBYTES: what the file would hold had it been written in its place.
        std::string dbytes;
    } cases[] = {
        {"a folder in the way", Spoil::FolderBefore, "", true, "0"},
        // Written whole beside it; only the rename was refused.
        {"a folder put in the way while the file travels", Spoil::FolderDuringTheTransfer, "", true,
         std::to_string(free.bytes.size())},
        // Cut part-way through a block where the device refused more.
        {"a full device", Spoil::FullDevice, "", true, "100000"},
        {"the window fails", Spoil::WindowFails, "No se ha podido eliminar el fichero " + dest, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dest);
        fs::remove(sandbox.File("conta_datos.zip"));
        if (c.spoil == Spoil::FolderBefore)
            fs::create_directories(sandbox.Path() / "conta_setup.exe" / "dentro");
        if (c.spoil == Spoil::FullDevice)
            PutEarlier("conta_setup.exe");
        Maker().ClearLog();
        const std::size_t boxes = ui.Boxes().size();
        FtpProgram({free, PrgFile("conta/2024/conta_datos.zip")});
        if (!c.box.empty())
            ui.Expect(MsgType::Error, c.box, ModalResult::OK, mbOK);
        // The next file goes through.
        ExpectQuestion("conta_setup.exe", ModalResult::Ignore, [this] { view.selectFails = false; });
        view = FakeView();
        view.selectFails = c.spoil == Spoil::WindowFails;
        TFtpDownloadRun run(ctx, view, Inputs(), files);
        Prepare(run);
        // The first file's transfer ended: its temporary file is gone before
        // the verification and the end report.
        bool firstEnded = false;
        ui.SetProcessMessagesHook([&] {
            std::error_code ignored;
            if (c.spoil == Spoil::FolderDuringTheTransfer && Travelling())
                fs::create_directories(dest, ignored);
            if (run.Current() == 0 && view.Status() == "Terminado") {
                firstEnded = true;
                EXPECT_EQ(TemporaryFile(), "");
            }
        });
        {
            // Room for the second file, not the first.
            FileSizeLimit limit(c.spoil == Spoil::FullDevice ? 100000 : RLIM_INFINITY);
            run.DownloadAll();
        }
        ui.SetProcessMessagesHook({});
        EXPECT_EQ(firstEnded, c.spoil == Spoil::FolderDuringTheTransfer || c.spoil == Spoil::FullDevice);

        EXPECT_EQ(view.Verified(0), "ERROR");
        EXPECT_EQ(view.Verified(1), "CORRECTO");
        EXPECT_TRUE(run.GetCompleted());
        ASSERT_EQ(ui.Boxes().size(), boxes + (c.box.empty() ? 1u : 2u));
        EXPECT_EQ(ui.Boxes()[boxes].Cursor, ScreenCursorShape::Default);
        if (c.spoil == Spoil::FullDevice) {
            EXPECT_TRUE(sandbox.Read("conta_setup.exe") == kEarlier) << "the earlier file was replaced";
        }
        const auto reports = Reports();
        ASSERT_EQ(reports.size(), c.endReport ? 4u : 2u);
        if (c.endReport) {
            EXPECT_EQ(reports[1].Param("ACTION"), "4");
            EXPECT_EQ(reports[1].Param("RESULT"), "Error, descarga incompleta");
            EXPECT_EQ(reports[1].Param("DBYTES"), c.dbytes);
        }
        EXPECT_EQ(reports[reports.size() - 2].Param("FICHERO"), "conta_datos.zip");
        // Nothing half-written is left beside the files.
        for (const auto& entry : fs::directory_iterator(sandbox.Path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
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
        // The failure's temporary file is gone before it is shown.
        box.OnShow = [this] { EXPECT_EQ(TemporaryFile(), ""); };
        ui.Expect(box);
        ExpectQuestion("conta_datos.zip", ModalResult::Ignore);
        view = FakeView();
        TWebDownloadRun run(ctx, view, Inputs(), files);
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

// A file that something else wrote into while it travelled was not written
// in one pass: its digest is taken from the disk, not from the stream, and
// the bytes that are not the server's fail it.
TEST_F(RunTest, FileWrittenIntoByOthersIsHashedFromDisk)
{
    ServedFile file = PrgFile("conta/2024/conta_setup.exe");
    file.size = 0; // only the digest can tell
    FtpProgram({file});
    ExpectQuestion("conta_setup.exe", ModalResult::Ignore);
    TFtpDownloadRun run(ctx, view, Inputs(), files);
    Prepare(run);
    bool spoilt = false;
    ui.SetProcessMessagesHook([&] {
        if (spoilt || !Travelling())
            return;
        for (const auto& entry : fs::directory_iterator(sandbox.Path()))
            if (entry.path().filename().string().starts_with(".descarga-")) {
                // Past the end of whatever the transfer still writes.
                std::ofstream(entry.path(), std::ios::binary | std::ios::app)
                    << std::string(file.bytes.size() + 1, 'x');
                spoilt = true;
            }
    });
    run.DownloadAll();
    ui.SetProcessMessagesHook({});

    ASSERT_TRUE(spoilt);
    EXPECT_EQ(view.Verified(0), "ERROR");
    EXPECT_NE(
        std::find(view.status.begin(), view.status.end(), "Verificando firma digital del fichero, un momento ..."),
        view.status.end());
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].Param("RESULT"), "Error, MD5 fallido");
}

struct VerifyCase {
    const char* name;
    std::string bytes; // on disk; "<none>" for no file
    std::int32_t size;
    std::string md5; // "=" the bytes' own, "^" in capitals
    std::string result;
};

void PrintTo(const VerifyCase& c, std::ostream* os)
{
    *os << c.name << ": \"" << c.bytes << "\" size " << c.size << " md5 \"" << c.md5 << "\" -> \"" << c.result << "\"";
}

class VerifyFileTest : public RunTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyFileTest, GivesTheVerificationText)
{
    const VerifyCase& c = GetParam();
    const std::string own = Md5String(c.bytes);
    std::string md5 = c.md5 == "=" ? own : c.md5 == "^" ? UpperCase(own) : c.md5;
    if (c.bytes != "<none>")
        sandbox.Write("f.bin", c.bytes);
    TFileItem item("F", "/a/b/f.bin", md5, c.size);
    TFtpDownloadRun run(ctx, view, {}, {});
    std::string result = "sin cambiar";
    run.VerifyFile(sandbox.File("f.bin"), &item, result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(view.Status(), "");
    // A transfer that failed never verifies, whatever the file and the catalogue.
    EXPECT_EQ(run.VerifyTransfer(sandbox.File("f.bin"), item, TTransferOutcome::Failed), TVerification::Incomplete);
}

INSTANTIATE_TEST_SUITE_P(Files, VerifyFileTest,
                         ::testing::Values(VerifyCase{"SizeAndDigestMatch", "contenido", 9, "=", "OK"},
                                           VerifyCase{"DigestInCapitalsMatches", "contenido", 9, "^", "OK"},
                                           VerifyCase{"SizeDiffers", "contenido", 10, "=",
                                                      "Error, descarga incompleta"},
                                           VerifyCase{"DigestDiffers", "contenido", 9,
                                                      "0123456789abcdef0123456789abcdef", "Error, MD5 fallido"},
                                           VerifyCase{"NoSizeDigestDiffers", "contenido", 0,
                                                      "00000000000000000000000000000000", "Error, MD5 fallido"},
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
    TFtpDownloadRun run(ctx, view, {}, {});
    std::vector<std::string> seen;
    ui.SetProcessMessagesHook([&] { seen.push_back(view.Status()); });
    std::string result;
    run.VerifyFile(sandbox.File("f.bin"), &item, result);
    EXPECT_EQ(result, "OK");
    // Once before the reading; a slow machine may pass the digest's own
    // interval too, with the same text up.
    ASSERT_FALSE(seen.empty());
    for (const std::string& status : seen)
        EXPECT_EQ(status, "Verificando firma digital del fichero, un momento ...");
}

// A fresh download is judged by the digest taken while it was written, with
// no second read; a transfer that put no file in place never verifies.
TEST_F(RunTest, TransferIsVerifiedByItsStreamDigestAndOnlyWhenCommitted)
{
    TFileItem item("F", "/a/b/f.bin", UpperCase(Md5String("abc")), 3);
    TFtpDownloadRun run(ctx, view, {}, {});
    using O = TTransferOutcome;
    struct Case {
        const char* name;
        std::string disk; // the file's bytes
        O ended;
        std::string streamMd5;
        TVerification result;
        bool readsTheFile;
    };
    const std::vector<Case> cases = {
        {"stream digest of the bytes", "abc", O::Completed, Md5String("abc"), TVerification::Ok, false},
        // The stream's digest wins over the file's: it is what arrived.
        {"stream digest of other bytes", "abc", O::Completed, Md5String("abd"), TVerification::Md5Failed, false},
        {"stream digest, other bytes on disk", "abd", O::Completed, Md5String("abc"), TVerification::Ok, false},
        // Without a digest taken while writing, only the bytes on disk count.
        {"not in one pass: read from disk", "abc", O::Completed, "", TVerification::Ok, true},
        {"not in one pass: other bytes on disk", "abd", O::Completed, "", TVerification::Md5Failed, true},
        {"not committed", "abc", O::Failed, Md5String("abc"), TVerification::Incomplete, false},
        {"cancelled", "abc", O::Cancelled, Md5String("abc"), TVerification::Incomplete, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.Write("f.bin", c.disk);
        std::vector<std::string> seen;
        ui.SetProcessMessagesHook([&] { seen.push_back(view.Status()); });
        EXPECT_EQ(run.VerifyTransfer(sandbox.File("f.bin"), item, c.ended, c.streamMd5), c.result);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "Verificando firma digital del fichero, un momento ..."),
                  c.readsTheFile ? 1 : 0);
    }
    ui.SetProcessMessagesHook({});
}

// A digest read from disk stops at its next block once a cancel is
// confirmed: the file counts as cancelled (row "ERROR", no end report, the
// run ends) and stays as it was. A big sparse file shows it by the bytes the
// digest read after the cancel, not by the time it took. Both files are
// hashed from disk: one already present, one fresh that was not written in
// one pass (grown while it travelled), so it has no stream digest.
class DigestCancelTest : public RunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DigestCancelTest, CancelStopsTheDigestAndLeavesTheFile)
{
    const bool present = GetParam();
    ServedFile file = PrgFile("conta/2024/conta_setup.exe");
    if (present) {
        file = ServedFile{"grande/grande.bin", "grande.bin", "", kBigFileMd5, kBigFileSize};
        MakeSparseFile(sandbox.File(file.name), kBigFileSize);
        // No server listens: only the digest is at work.
        FtpProgram({file, PrgFile("conta/2024/conta_datos.zip")}, 1, ClosedPort());
    } else {
        file.size = 0; // only the digest judges the grown file
        file.md5 = kBigFileMd5;
        FtpProgram({file, PrgFile("conta/2024/conta_datos.zip")});
    }
    const std::string dest = sandbox.File(file.name);
    const auto earlierTime = present ? fs::last_write_time(dest) : fs::file_time_type{};
    TFtpDownloadRun run(ctx, view, Inputs(), files);
    Prepare(run);
    DigestReads reads;
    ui.SetProcessMessagesHook([&] {
        const std::string temporary = TemporaryFile();
        if (!present && Travelling() && !temporary.empty() && fs::file_size(sandbox.Path() / temporary) < kBigFileSize)
            fs::resize_file(sandbox.Path() / temporary, kBigFileSize);
        if (view.Status() == kVerifyingStatus && !run.Cancelled() && reads.UnderWay()) {
            reads.Cancelled();
            run.CancelRun();
        }
    });
    run.DownloadAll();
    ui.SetProcessMessagesHook({});

    reads.ExpectStoppedAtTheCancel(kBigFileSize);
    // A present file was not fetched: no start report either.
    ExpectCancelledInFirstFile(run, !present);
    // The file is neither removed nor changed.
    ASSERT_TRUE(FileExists(dest));
    EXPECT_EQ(fs::file_size(dest), static_cast<std::uintmax_t>(kBigFileSize));
    if (present) {
        EXPECT_EQ(fs::last_write_time(dest), earlierTime);
    } else {
        std::string head(file.bytes.size(), '\0');
        std::ifstream(dest, std::ios::binary).read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_TRUE(head == file.bytes) << "the fresh file was changed";
    }
    EXPECT_EQ(TemporaryFile(), "");
}

INSTANTIATE_TEST_SUITE_P(FromDisk, DigestCancelTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "PresentFile" : "FreshFileWithoutStreamDigest"; });

} // namespace
