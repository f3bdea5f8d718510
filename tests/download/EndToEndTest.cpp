// The whole road of a download on the real main window: connect to the
// sample site, pick a program, download it through the window the launch
// chooses, and answer the open question.
#include "DownloadFixture.h"

#include "client/ui/Main.h"
#include "client/ui/UDownload.h"
#include "client/ui/UWebDownload.h"
#include "support/EnvGuard.h"
#include "support/MakerSite.h"
#include "support/Sandbox.h"
#include "support_qt/MainWindowTest.h"
#include "support_qt/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// The FTP server, the site and its folder are static and serve the whole suite, while the main
// window is created and destroyed around each test. What a test leaves on the site therefore has
// to be reset in SetUp.
class EndToEndTest : public MainWindowTest {
protected:
    static void SetUpTestSuite()
    {
        // The FTP server comes first because the site is given its port.
        ftp = std::make_unique<FtpServer>(SampleDataDir());
        siteFolder = std::make_unique<Sandbox>();
        site = std::make_unique<MakerSite>(siteFolder->Path(), ftp->Port());
    }
    static void TearDownTestSuite()
    {
        // Taken down in the reverse order of creation, so the site goes before the folder and the
        // FTP server it was built on.
        site.reset();
        siteFolder.reset();
        ftp.reset();
    }

    void SetUp() override
    {
        // The site outlives the single test; without this, Reports() would also count the requests
        // of earlier tests.
        site->Server().ClearLog();
        site->WriteVersionFile("[ZEPLO]\nVERSION=2.2\n");
        fs::create_directories(sandbox.Path() / "descargas");
        // The settings name the site's address and account 1 with the FTP server's own user and
        // password. They are written before Create(), so the window starts with them in place.
        WriteServerSettings(site->BaseUrl(), std::string("FTPUSUARIO1=") + FtpServer::kUser +
                                                 "\r\nFTPCLAVE1=" + FtpServer::kPassword + "\r\n");
        Create().show();
    }
    void TearDown() override
    {
        Destroy();
        // The launch enters the download folder; the sandbox goes away.
        fs::current_path(cwd);
    }

    void SelectRow(const std::string& title)
    {
        const auto rows = controls->lbProg->findItems(QString::fromStdString("       " + title), Qt::MatchExactly);
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_EQ(rows.size(), 1) << title;
        controls->lbProg->setCurrentItem(rows.front());
        // Changing the current item does not stand for a click, so the handler is called by hand.
        form->lbProgClick();
    }
    // Presses "Descargar  fichero", starts the window it opens and runs it to
    // its end; gives the kind of window.
    std::string Download()
    {
        // Stays empty if no download window appears, so a comparison with "ftp" or "web" then
        // fails.
        std::string kind;
        ModalDriver driver;
        driver.When<TDownloadFrame>("start", [&kind](TDownloadFrame& w) {
            kind = dynamic_cast<TFWebDownload*>(&w) ? "web" : "ftp";
            ClickButton(w, "&Iniciar");
        });
        // The driver's step has to be registered before this call, since the press on the start
        // button happens inside it.
        form->btnDownloadClick();
        return kind;
    }
    void ExpectOpenQuestion(const std::string& name)
    {
        // Queued before Download() is called. The answer is No, and the file named is the last one
        // of the program, for example conta_datos.zip after conta_setup.exe.
        ui.Expect(MsgType::Confirmation,
                  "La descarga del fichero " + name +
                      " se ha realizado con éxito\r\n¿ Desea abrir este archivo ahora mismo ?\r\n",
                  ModalResult::No, mbYes | mbNo);
    }
    // Keeps the start (ACTION 3) and end (ACTION 4) reports in logged order. A program of two
    // files gives four: 0 and 2 are the starts, 1 and 3 the ends.
    std::vector<LoggedRequest> Reports() const
    {
        std::vector<LoggedRequest> reports;
        for (LoggedRequest& request : site->Server().Requests())
            if (request.Param("ACTION") == "3" || request.Param("ACTION") == "4")
                reports.push_back(std::move(request));
        return reports;
    }
    std::string Downloaded(const std::string& name) const
    {
        return Slurp((sandbox.Path() / "descargas" / name).string());
    }
    static std::string Sample(const std::string& path) { return Slurp(SampleDataDir() + "/" + path); }

    static std::unique_ptr<FtpServer> ftp;
    static std::unique_ptr<Sandbox> siteFolder;
    static std::unique_ptr<MakerSite> site;
    // Read when the fixture is constructed, before the launch can change the folder.
    fs::path cwd = fs::current_path();
    EnvGuard temp{"TEMP", sandbox.File("descargas")};
};

std::unique_ptr<FtpServer> EndToEndTest::ftp;
std::unique_ptr<Sandbox> EndToEndTest::siteFolder;
std::unique_ptr<MakerSite> EndToEndTest::site;

TEST_F(EndToEndTest, CustomerDownloadsAProgramByFtp)
{
    ConnectAsCustomer();
    SelectRow("Contabilidad 2024 (FTP)");
    ExpectOpenQuestion("conta_datos.zip");
    EXPECT_EQ(Download(), "ftp");

    EXPECT_EQ(Downloaded("conta_setup.exe"), Sample("prg/conta/2024/conta_setup.exe"));
    EXPECT_EQ(Downloaded("conta_datos.zip"), Sample("prg/conta/2024/conta_datos.zip"));
    const auto reports = Reports();
    // Two files, each with a start and an end.
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].Param("NUMSERIE"), "CONTA-0001-0002-0003");
    EXPECT_EQ(reports[0].Param("FTP"), "127.0.0.1");
    EXPECT_EQ(reports[0].Param("VERSION"), "002.004.008");
    EXPECT_EQ(reports[3].Param("RESULT"), "OK");
    for (const LoggedRequest& report : reports)
        EXPECT_EQ(report.Get("sid_ok"), "true");
}

// The session keeps a serial of at most 255 bytes; the report is given the
// edit's whole text.
TEST_F(EndToEndTest, StartReportCarriesTheSerialEditsWholeText)
{
    // 16 characters and 300 more make 316, well past the 255 the session keeps.
    const std::string serial = "CONTA-0001-0002-" + std::string(300, '3');
    ConnectAsCustomer(serial);
    SelectRow("Contabilidad 2024 (FTP)");
    ExpectOpenQuestion("conta_datos.zip");
    EXPECT_EQ(Download(), "ftp");
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].Param("NUMSERIE"), serial);
    // The second file's start must carry the full text too.
    EXPECT_EQ(reports[2].Param("NUMSERIE"), serial);
}

TEST_F(EndToEndTest, CustomerDownloadsTheFileServersProgramOverTheWeb)
{
    ConnectAsCustomer();
    controls->cbhttp->setChecked(true);
    SelectRow("Contabilidad 2024");
    ExpectOpenQuestion("conta_datos.zip");
    EXPECT_EQ(Download(), "web");

    // The catalogue asked the file server for the digests and sizes.
    EXPECT_EQ(Downloaded("conta_setup.exe"), Sample("prg/conta/2024/conta_setup.exe"));
    EXPECT_EQ(Downloaded("conta_datos.zip"), Sample("prg/conta/2024/conta_datos.zip"));
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 4u);
    // A web download names no FTP server in its start report.
    EXPECT_EQ(reports[0].Param("FTP"), "");
    EXPECT_EQ(reports[1].Param("RESULT"), "OK");
}

TEST_F(EndToEndTest, DirectFilesGoThroughTheWebWindowUnticked)
{
    ConnectAsCustomer();
    // Unticked on purpose: the web window must follow from the chosen entry, not from the box.
    controls->cbhttp->setChecked(false);
    SelectRow("Visor de informes (descarga directa)");
    ExpectOpenQuestion("visor_manual.pdf");
    EXPECT_EQ(Download(), "web");
    EXPECT_EQ(Downloaded("visor_setup.exe"), Sample("www/descargas/visor/visor_setup.exe"));
    EXPECT_EQ(Downloaded("visor_manual.pdf"), Sample("www/descargas/visor/visor_manual.pdf"));
}

TEST_F(EndToEndTest, DemonstrationDownloadReportsNoSerialNumber)
{
    // A serial is typed in before the demonstration is chosen, so the empty NUMSERIE below shows
    // that it was left out and not merely missing.
    controls->edNumSerie->setText("CONTA-0001-0002-0003");
    form->btnDemosClick();
    ASSERT_TRUE(Session().DemoMode());
    SelectRow("Contabilidad (demostración)");
    ExpectOpenQuestion("conta_demo.exe");
    EXPECT_EQ(Download(), "ftp");
    EXPECT_EQ(Downloaded("conta_demo.exe"), Sample("prg/demos/conta_demo.exe"));
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].Param("NUMSERIE"), "");
    EXPECT_EQ(reports[0].Param("VERSION"), "002.004");
}

} // namespace
