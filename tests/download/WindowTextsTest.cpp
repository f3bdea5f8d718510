/*
 * Shows the FTP and the web download window with long titles, sizes and statuses and fails for
 * each text that does not fit its place. The tests with a parameter run once for each window, true
 * meaning FTP, and reach both through TDownloadFrame. A test sets up the catalogue, creates the
 * window and then shows or runs it before measuring, since widths are settled only by the layout.
 * Texts are measured in an idle window, during a transfer and with a status set by the test
 * itself.
 */
#include "DownloadFixture.h"

#include "client/ui/UDownload.h"
#include "client/ui/UWebDownload.h"
#include "support_qt/TextFit.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// The single character U+2026 that Qt puts in place of the part it cuts, not three dots.
const QChar ellipsis(0x2026);

// The rows every download window must show whole (or, for a title longer
// than its column, elided in the middle with the whole title as tooltip).
class DownloadWindowTextsTest : public DownloadTest, public ::testing::WithParamInterface<bool> {
protected:
    bool Ftp() const { return GetParam(); }
    // Call it after the catalogue has been set up, because the window is built from the fixture's
    // inputs and files as they stand then.
    std::unique_ptr<TDownloadFrame> MakeWindow()
    {
        if (Ftp())
            return std::make_unique<TFDownload>(ctx, Inputs(), files);
        return std::make_unique<TFWebDownload>(ctx, Inputs(), files);
    }

    // A catalogue with the longest titles and sizes it gives.
    void LargestFiles()
    {
        // Nothing is downloaded from this catalogue, so the locations need not exist. The sizes of
        // nine digits fill the size column, and the second title with its file name in brackets is
        // the one too long for its column.
        MakeProgram({"titulo=Contabilidad KPX 2024", "version=24.10.3", "ftpbase=127.0.0.1", "codigo=1",
                     "titfichero=Instalación", "fichero=/kpx/2024/kpxconta_setup.bin", "size=999999999",
                     "titfichero1=Datos de ejemplo", "fichero1=/kpx/2024/kpxconta_datos.bin", "size1=999999999",
                     "titfichero2=Manual", "fichero2=/kpx/2024/manual.pdf", "size2=1024"});
    }

    static void ExpectFits(QWidget& window)
    {
        // Adds one failure for each misfit without stopping, so a single run lists them all.
        for (const std::string& misfit : TextMisfits(window))
            ADD_FAILURE() << misfit;
    }
};

TEST_P(DownloadWindowTextsTest, IdleWindowShowsEveryTextWhole)
{
    LargestFiles();
    const auto window = MakeWindow();
    window->SetDirectory("/home/cliente/Descargas/KPX");
    window->show();
    // Before the window is exposed its layout may not have its final widths, and the measurements
    // would mean little.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->windowTitle(), "Descarga de ficheros");
    ExpectFits(*window);
    // The one title longer than its column keeps the file's name in sight.
    EXPECT_EQ(ElidedTexts(*window), std::vector<std::string>{"Datos de ejemplo (kpxconta_datos.bin)"});

    // The largest counts and every status the connection gives.
    for (TIdStatus status : {TIdStatus::hsResolving, TIdStatus::hsConnecting, TIdStatus::hsConnected,
                             TIdStatus::hsDisconnecting, TIdStatus::hsDisconnected}) {
        // The event handlers are called directly, so each status appears without a connection
        // being made.
        window->IdFTPStatus(status, "");
        ExpectFits(*window);
    }
    window->IdFTPWorkBegin(999999999);
    EXPECT_EQ(window->StatusText(), "Transfiriendo: 999999999");
    ExpectFits(*window);
    window->IdFTPWork(999999999);
    EXPECT_EQ(window->StatusText(), "999999999 bytes de 999999999 bytes.");
    ExpectFits(*window);
}

TEST_P(DownloadWindowTextsTest, RunningWindowShowsEveryTextWhole)
{
    // Each window gets its slow file from the place it downloads from: the file server for FTP,
    // the web folder for a direct address.
    const ServedFile slow = Ftp() ? PrgFile("lento/lento.bin") : WwwFile("descargas/lento/lento.bin");
    if (Ftp()) {
        FtpProgram({slow}, 1, SlowFtpPort());
    } else {
        // The stall keeps the byte count on the panel long enough for the texts to be measured.
        Maker().SetFaults(R"([{"match": "lento.bin", "action": "stall_body", "bytes": 100000, "ms": 8000}])");
        MakeProgram({"titulo=Programa web", "version=2.4.8", "ftpbase=ftp.norvex.example", "codigo=0",
                     "titfichero=Instalación", "fichero=" + Maker().BaseUrl() + "/descargas/lento/lento.bin",
                     "size=" + std::to_string(slow.size), "firmaMD5=" + slow.md5});
    }
    const auto window = MakeWindow();
    window->SetDirectory(sandbox.Path().string());
    std::vector<std::string> misfits;
    // The function is asked again until it returns true, and then the run is cancelled. It
    // measures on the spot and keeps the result outside, because the texts change once the cancel
    // begins.
    RunAndCancel(*window, "texts checked during the transfer", [&misfits](TDownloadFrame& w) {
        if (w.StatusText().find(" bytes de ") == std::string::npos)
            return false;
        misfits = TextMisfits(w);
        return true;
    });
    EXPECT_EQ(misfits, std::vector<std::string>{});
}

// A window whose status panel the test writes through the window's own path.
template <class Window> class StatusProbe : public Window {
public:
    // Hands everything to the real window's constructor; the using line below is the probe's one
    // addition and lets the test call SetStatusText.
    StatusProbe(ClientContext& context, const TDownloadInputs& inputs, const TFileList& files)
        : Window(context, inputs, files)
    {}
    using TDownloadFrame::SetStatusText;
};

// The verification's status is the longest the window shows.
TEST_P(DownloadWindowTextsTest, TheLongestStatusFitsOrIsElidedWithItsWholeTextAsTooltip)
{
    LargestFiles();
    std::unique_ptr<TDownloadFrame> window;
    // The two probes are different types that share only TDownloadFrame, through which the test
    // cannot call SetStatusText, so the call is wrapped here while the type is still known.
    std::function<void(const std::string&)> setStatus;
    if (Ftp()) {
        auto probe = std::make_unique<StatusProbe<TFDownload>>(ctx, Inputs(), files);
        // The plain pointer is taken before the move. Moving the unique_ptr hands over ownership
        // but not the object's place in memory, so the pointer holds as long as window does.
        setStatus = [w = probe.get()](const std::string& text) { w->SetStatusText(text); };
        window = std::move(probe);
    } else {
        auto probe = std::make_unique<StatusProbe<TFWebDownload>>(ctx, Inputs(), files);
        setStatus = [w = probe.get()](const std::string& text) { w->SetStatusText(text); };
        window = std::move(probe);
    }
    window->SetDirectory("/home/cliente/Descargas/KPX");
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* panel = window->findChild<QLabel*>("StatusPanel1");
    ASSERT_NE(panel, nullptr);
    const QString verifying = QString::fromUtf8("Verificando firma digital del fichero, un momento ...");
    for (const QString& text : {verifying, verifying + QString::fromUtf8(" y un texto más largo que el panel")}) {
        SCOPED_TRACE(text.toStdString());
        setStatus(text.toStdString());
        // StatusText gives the whole text even when the label shows a shortened one.
        EXPECT_EQ(window->StatusText(), text.toStdString());
        ExpectFits(*window);
        // A label that differs from the text must be the elided form: it ends in the ellipsis and
        // its tooltip has the rest.
        if (panel->text() != text) {
            EXPECT_TRUE(panel->text().endsWith(ellipsis)) << panel->text().toStdString();
            EXPECT_EQ(panel->toolTip(), text);
        }
    }
    // The program's own longest status fits whole.
    setStatus(verifying.toStdString());
    EXPECT_EQ(panel->text(), verifying);
}

INSTANTIATE_TEST_SUITE_P(BothWindows, DownloadWindowTextsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Ftp" : "Web"; });

} // namespace

namespace {

// Run by scripts/screenshots: the FTP window during a transfer.
TEST_F(DownloadTest, DISABLED_Screenshot)
{
    FtpProgram({PrgFile("lento/lento.bin"), PrgFile("conta/2024/conta_datos.zip")}, 1, SlowFtpPort());
    TFDownload window(ctx, Inputs(), files);
    window.SetDirectory(sandbox.Path().string());
    bool saved = false;
    RunAndCancel(window, "picture during the transfer", [&saved](TDownloadFrame& w) {
        const std::string status = w.StatusText();
        // atoll reads the number at the start of the status, so "250000 bytes de ..." gives
        // 250000. Waiting for 200000 lets the picture show a transfer well under way.
        if (status.find(" bytes de ") == std::string::npos || std::atoll(status.c_str()) < 200000)
            return false;
        saved = SaveScreenshot(w, "download-window");
        return true;
    });
    EXPECT_TRUE(saved);
}

} // namespace
