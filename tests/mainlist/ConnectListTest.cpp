/*
 * Drives the real main window against a sample site, from the click on the connect or
 * demonstration button to the rows and details it then shows. The site is shared by the suite,
 * while the window, its settings, the faults and the request log are set anew for each test. A
 * test connects, selects rows and compares what ShownDetails reads back; the server's log tells
 * which file questions were asked. Connecting runs to its end inside the click, so faults,
 * expected message boxes and pump hooks must be in place before it.
 */
#include "ListWindow.h"

#include "platform/text/FormatSettings.h"
#include "support/MakerSite.h"
#include "support_qt/MainWindowTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Digest expected for conta_setup.exe, the first file of the program at row 2.
constexpr const char* kSetupMd5 = "68f03c49968da9443d01d79347b0aeba";
// Compared whole with the window's text, so the \r\n between the two lines counts too.
constexpr const char* kCompletingText = "Conectando al sistema de descargas a través de internet,\r\n"
                                        "descargando programas disponibles, un momento por favor...";

// The real window connecting to the sample maker site, whose configuration
// and group files give the catalogue.
class ConnectedList : public MainWindowTest {
protected:
    static void SetUpTestSuite()
    {
        // The folder must exist before the site and outlive it, which is why TearDownTestSuite
        // deletes the site first.
        siteFolder_ = new Sandbox;
        site_ = new MakerSite(siteFolder_->Path());
    }
    static void TearDownTestSuite()
    {
        delete site_;
        delete siteFolder_;
        site_ = nullptr;
        siteFolder_ = nullptr;
    }

    void SetUp() override
    {
        // Format settings are global and the site is shared, so what an earlier test left is
        // dropped first; questions() would otherwise report that test's requests too.
        FormatSettings() = TFormatSettings();
        site_->Server().ClearFaults();
        site_->Server().ClearLog();
        // The site's address is stored before the window is made, so the window has it from its
        // start.
        WriteServerSettings(site_->BaseUrl());
        Create().show();
    }

    void connectCustomer(const std::string& serial)
    {
        controls->edNumSerie->setText(QString::fromStdString(serial));
        controls->edUsername->setText(MakerServer::kEmail);
        controls->edPassword->setText(MakerServer::kPassword);
        // The click returns when the sequence is over, so callers can check rows and session at
        // once.
        controls->btnConect->click();
    }

    // The digest and size questions, as "5 <FICHERO>" / "6 <FICHERO>".
    static std::vector<std::string> questions()
    {
        std::vector<std::string> got;
        for (const LoggedRequest& request : site_->Server().Requests()) {
            const std::string action = request.Param("ACTION");
            // Requests with another ACTION are passed over. The log's order is kept, so a test can
            // check which file was asked about first.
            if (action == "5" || action == "6")
                got.push_back(action + " " + request.Param("FICHERO"));
        }
        return got;
    }

    static MakerSite* site_;
    static Sandbox* siteFolder_;
};

MakerSite* ConnectedList::site_ = nullptr;
Sandbox* ConnectedList::siteFolder_ = nullptr;

TEST_F(ConnectedList, CustomerCatalogueShowsEveryKindOfRow)
{
    connectCustomer("CONTA-1234-5678-9ABC");
    ASSERT_TRUE(Session().Connected());
    ASSERT_EQ(Rows(*form), (std::vector<std::string>{"Contabilidad NORVEX", "       Contabilidad 2024 (FTP)",
                                                     "       Contabilidad 2024", "Utilidades",
                                                     "       Visor de informes (descarga directa)"}));
    // Right after connecting, row 0 is a caption.
    EXPECT_EQ(controls->lbProg->currentRow(), 0);
    EXPECT_EQ(ShownDetails(*form), Details{});
    EXPECT_FALSE(controls->cbhttp->isHidden());

    struct Case {
        int row;
        Details shown;
    };
    // The order matters: captions 3 and 0 each follow a program row, so empty details there show
    // that the previous program was cleared away. Sizes are right-aligned in eleven characters:
    // 332.148 takes seven and gets four spaces, 76.345 takes six and gets five.
    const std::vector<Case> cases = {
        // Sizes given by the group file.
        {1,
         {"conta_datos.zip", "    332.148 bytes", "2.4.8", "15/03/2024",
          "Instalación completa de la contabilidad y datos de ejemplo, desde el servidor FTP con la cuenta 1.", true,
          false, false}},
        // Sizes and digests asked of the file server.
        {2,
         {"conta_datos.zip", "    332.148 bytes", "2.4.8", "15/03/2024",
          "Instalación completa de la contabilidad y datos de ejemplo (servidor de ficheros).", true, true, true}},
        {3, {}},
        {4,
         {"visor_manual.pdf", "     76.345 bytes", "1.2", "01/02/2024",
          "Visor de informes descargado directamente por HTTP.", true, false, false}},
        {0, {}},
    };
    for (const Case& c : cases) {
        controls->lbProg->setCurrentRow(c.row);
        EXPECT_EQ(ShownDetails(*form), c.shown) << "row " << c.row;
    }

    // Only the file server's program was completed, from its last file to its first.
    EXPECT_EQ(questions(), (std::vector<std::string>{
                               "5 /conta/2024/conta_datos.zip",
                               "6 /conta/2024/conta_datos.zip",
                               "5 /conta/2024/conta_setup.exe",
                               "6 /conta/2024/conta_setup.exe",
                           }));
    // The setup is asked about last but is still File(0): completing from the end leaves the
    // files' order alone.
    EXPECT_EQ(Session().Handlers()->Program(2)->File(0)->MD5, kSetupMd5);
    // One information window covers the whole completion, not one for each file, and it is gone
    // when the click returns.
    EXPECT_EQ(ui.InfoWindows(), std::vector<std::string>{kCompletingText});
    EXPECT_FALSE(ui.InfoWindowVisible());
    EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
}

TEST_F(ConnectedList, DemonstrationProgramWithoutDateShowsDayZero)
{
    controls->btnDemos->click();
    ASSERT_EQ(Rows(*form), (std::vector<std::string>{"Relación de descargas", "       Contabilidad (demostración)",
                                                     "       Nóminas (demostración)"}));
    controls->lbProg->setCurrentRow(2);
    // With no date given the value stays 0, which Delphi dates count as 30/12/1899.
    EXPECT_EQ(ShownDetails(*form),
              (Details{"nominas_demo.exe", "     80.000 bytes", "3.0", "30/12/1899",
                       "Versión de demostración de nóminas, por FTP anónimo.", true, false, false}));
    EXPECT_TRUE(questions().empty());
}

TEST_F(ConnectedList, ProgramWhoseOnlyFileIsMissingKeepsItsRowWithoutFiles)
{
    // Any request that matches this file is answered with -7, which the window reports as a
    // missing file. The warning has to be expected before connecting, because it opens during the
    // click.
    site_->Server().SetFaults(R"([{"match": "nominas_plantillas.zip", "action": "reply", "body": "-7"}])");
    ui.Expect(MsgType::Warning, "El fichero seleccionado no existe en el servidor nominas_plantillas.zip",
              ModalResult::OK, mbOK);
    connectCustomer("NOMIN-1-2-3");
    ASSERT_EQ(Rows(*form), (std::vector<std::string>{"Relación de descargas", "       Nóminas", "Otras descargas",
                                                     "       Plantillas de nóminas"}));
    // The second question about a file is not sent once the first has failed.
    EXPECT_EQ(questions(), std::vector<std::string>{"5 /nominas/extra/nominas_plantillas.zip"});
    controls->lbProg->setCurrentRow(3);
    EXPECT_EQ(ShownDetails(*form),
              (Details{"", "", "", "", "Plantillas, desde el servidor de ficheros.", false, false, false}));
    controls->lbProg->setCurrentRow(1);
    EXPECT_EQ(ShownDetails(*form), (Details{"nominas_setup.exe", "    150.000 bytes", "3.1", "10/01/2024",
                                            "Programa de nóminas, desde el servidor FTP con el usuario propio "
                                            "del programa.",
                                            true, false, false}));
}

// Clicks that would end or repeat the sequence are ignored while the
// catalogue is completed and the list filled; a click on the list shows
// that row at once.
TEST_F(ConnectedList, ClicksWhileCompletingAndFillingFreeNothing)
{
    int clicksWhileCompleting = 0;
    std::string shownWhileFilling;
    // The hook runs when the window pumps messages, which is where a user's clicks would get in. A
    // visible information window marks the completing phase; a count of 3 marks the fill with rows
    // 0 to 2 present and two still to come.
    onPump = [&] {
        if (ui.InfoWindowVisible()) {
            ++clicksWhileCompleting;
            controls->btnConect->click();
            controls->btnDemos->click();
        } else if (controls->lbProg->count() == 3 && shownWhileFilling.empty()) {
            // If either button worked here, the list would be emptied or built anew under the fill
            // that is still running.
            controls->btnConect->click();
            controls->btnDemos->click();
            controls->lbProg->setCurrentRow(2);
            shownWhileFilling = ShownDetails(*form).name;
        }
    };
    connectCustomer("CONTA-1234-5678-9ABC");
    // The hook holds references to this test's locals, so it is taken off before they go.
    onPump = nullptr;
    // Without this check, a completion that pumped no messages would pass without a single click
    // having been tried.
    EXPECT_GT(clicksWhileCompleting, 0);
    EXPECT_EQ(shownWhileFilling, "conta_datos.zip");
    EXPECT_TRUE(Session().Connected());
    // Five rows and five entries, as without the clicks: nothing was doubled or dropped.
    EXPECT_EQ(Rows(*form).size(), 5u);
    EXPECT_EQ(Session().Handlers()->Count(), 5);
    controls->lbProg->setCurrentRow(4);
    EXPECT_EQ(ShownDetails(*form).name, "visor_manual.pdf");
}

TEST_F(ConnectedList, LinkButtonsOpenTheProgramsPagesOnTheSite)
{
    // Made before the click, since it has to catch the address that the window hands to the
    // browser.
    const BrowserRecorder browser(sandbox.Path());
    connectCustomer("CONTA-1234-5678-9ABC");
    controls->lbProg->setCurrentRow(2);
    controls->btcambios->click();
    EXPECT_EQ(browser.WaitForUrl(), site_->BaseUrl() + "/info/conta_cambios.html");
}

TEST_F(ConnectedList, DisconnectEmptiesTheListAndTheDetailButtons)
{
    connectCustomer("CONTA-1234-5678-9ABC");
    controls->lbProg->setCurrentRow(2);
    // Makes sure the button was on, so finding it off below shows that disconnecting did it.
    ASSERT_TRUE(controls->btmasinfo->isEnabled());
    // The button that connected now disconnects, and the catalogue goes with the session.
    controls->btnConect->click();
    EXPECT_FALSE(Session().Connected());
    EXPECT_EQ(controls->lbProg->count(), 0);
    EXPECT_EQ(Session().Handlers(), nullptr);
    EXPECT_FALSE(controls->btmasinfo->isEnabled());
    EXPECT_FALSE(controls->btcambios->isEnabled());
}

} // namespace
