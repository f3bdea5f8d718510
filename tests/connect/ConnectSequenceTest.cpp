/*
 * Drives the main window through customer connects, the demonstration list, disconnects, a retried
 * login and a download named on the command line. A test creates the window, types a login where
 * it needs one, presses a button or calls its handler, and then compares the window's state, the
 * group lists and the site's request trail. Boxes are scripted with ui.Expect before the press,
 * because they are answered while the handler is still running. The trail shows what was asked for
 * and in which order, which is how the tests tell a reused configuration from one fetched again.
 */
#include "ConnectFixture.h"

#include "client/MainFile.h"
#include "client/ui/DownloadFrame.h"
#include "support/EnvGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using Trail = std::vector<std::string>;

// Cuts the trail at count but never past its end: a trail of three entries with count 6 comes back
// whole, so the comparison fails with a readable difference instead of reading beyond the vector.
Trail firstOf(const Trail& trail, std::size_t count)
{
    return Trail(trail.begin(), trail.begin() + static_cast<std::ptrdiff_t>(std::min(count, trail.size())));
}

TEST_F(ConnectTest, CustomerConnectLoadsTheProductsGroupList)
{
    Create();
    TypeLogin("CONTA-1234-5678-9ABC");
    controls->btnConect->click();

    ExpectCustomerConnected();
    EXPECT_TRUE(ui.Boxes().empty());
    // The login, ACTION=1, comes after the group list and its two files. Just the first six
    // entries are compared, so requests that follow the login do not matter here.
    EXPECT_EQ(firstOf(RequestTrail(), 6), (Trail{"tarvel.ini", "conf.ini", "conta_grupos.ini", "conta_programa.ini",
                                                 "conta_utilidades.ini", "ACTION=1"}));
    EXPECT_EQ(GroupNames(),
              (Trail{"conta_programa.ini=conta_programa.ini", "conta_utilidades.ini=conta_utilidades.ini"}));
    EXPECT_EQ(GroupCaptions(), (Trail{"Contabilidad NORVEX", "Utilidades"}));
    // The list mixes captions and programs: captions start at the margin, programs are indented.
    // Row numbers count both, so row 1 is the first program and row 0 its group's caption.
    EXPECT_EQ(Rows(), (Trail{"Contabilidad NORVEX", "       Contabilidad 2024 (FTP)", "       Contabilidad 2024",
                             "Utilidades", "       Visor de informes (descarga directa)"}));
    // Fatal on null because the next line dereferences the pointer. Group1 is the part of the
    // serial before the first dash.
    ASSERT_NE(Session().Serial(), nullptr);
    EXPECT_EQ(Session().Serial()->Group1, "CONTA");
    // The login carries the customer's data, signed, with the download server's account.
    for (const LoggedRequest& request : Site().Server().Requests()) {
        // Skips the configuration requests. The loop would also pass with no login at all, so the
        // trail check above is what shows that one was sent.
        if (request.Param("ACTION") != "1")
            continue;
        EXPECT_EQ(request.Param("EMAIL"), MakerServer::kEmail);
        EXPECT_EQ(request.Param("PASS"), MakerServer::kPassword);
        EXPECT_EQ(request.Get("sid_ok"), "true");
        EXPECT_EQ(request.Get("auth_user"), MakerServer::kDownloadUser);
    }
    // The hour-glass from the field check on, the default cursor at the end.
    ASSERT_FALSE(ui.CursorChanges().empty());
    EXPECT_EQ(ui.CursorChanges().front(), ScreenCursorShape::HourGlass);
    EXPECT_EQ(ui.CursorChanges().back(), ScreenCursorShape::Default);
}

TEST_F(ConnectTest, ProductWithUrlLoadsItsGroupAndTheCommonOne)
{
    Create();
    TypeLogin("NOMIN-1-2-3");
    form->btnConectClick();

    ExpectCustomerConnected();
    EXPECT_EQ(firstOf(RequestTrail(), 5),
              (Trail{"tarvel.ini", "conf.ini", "nominas.ini", "nominas_otras.ini", "ACTION=1"}));
    // The group reached through the product's URL carries its caption as its name as well, while
    // the common group keeps its file name.
    EXPECT_EQ(GroupNames(),
              (Trail{"Relación de descargas=Relación de descargas", "nominas_otras.ini=nominas_otras.ini"}));
    EXPECT_EQ(GroupCaptions(), (Trail{"Relación de descargas", "Otras descargas"}));
    EXPECT_EQ(Rows(),
              (Trail{"Relación de descargas", "       Nóminas", "Otras descargas", "       Plantillas de nóminas"}));
}

TEST_F(ConnectTest, DemonstrationLoadNeedsNoLogin)
{
    Create();
    controls->btnDemos->click();

    ExpectDemoConnected();
    EXPECT_TRUE(ui.Boxes().empty());
    // Compares the whole trail, not its beginning: exactly three requests and no ACTION=1 is the
    // proof that no login took place.
    EXPECT_EQ(RequestTrail(), (Trail{"tarvel.ini", "conf.ini", "demos.ini"}));
    EXPECT_EQ(GroupCaptions(), (Trail{"Relación de descargas"}));
    EXPECT_EQ(Rows(),
              (Trail{"Relación de descargas", "       Contabilidad (demostración)", "       Nóminas (demostración)"}));
    // The login fields are out of use through their group alone.
    EXPECT_TRUE(controls->edNumSerie->isEnabledTo(controls->gbUser));
}

TEST_F(ConnectTest, DisconnectReturnsToTheStartingState)
{
    Create();
    TypeLogin("CONTA-1234-5678-9ABC");
    form->btnConectClick();
    ASSERT_TRUE(Session().Connected());
    // Selecting a program fills the detail edits and enables the download button; row 0 would be a
    // caption.
    controls->lbProg->setCurrentRow(1);
    ASSERT_TRUE(controls->btnDownload->isEnabled());
    const QString detail = controls->edverfile->text();

    // The same button connects and disconnects, depending on the session's state.
    controls->btnConect->click();

    ExpectNotConnected();
    EXPECT_EQ(Session().ServerConfig(), nullptr);
    EXPECT_EQ(Session().Handlers(), nullptr);
    EXPECT_EQ(Session().GroupFiles(), nullptr);
    // The detail edits and the serial stay.
    EXPECT_EQ(controls->edverfile->text(), detail);
    EXPECT_NE(Session().Serial(), nullptr);

    // The next connect asks for the configuration again.
    form->btnConectClick();
    ExpectCustomerConnected();
    // One request per connect, since the disconnect dropped the configuration. A retry after a
    // failed login gives 1 instead.
    EXPECT_EQ(CountRequests("conf.ini"), 2);
}

TEST_F(ConnectTest, DemonstrationDisconnectEnablesConnectAgain)
{
    Create();
    form->btnDemosClick();
    ASSERT_TRUE(Session().DemoMode());
    controls->btnDemos->click();
    ExpectNotConnected();
}

TEST_F(ConnectTest, SecondAttemptAfterAFailedLoginReusesTheConfiguration)
{
    Create();
    TypeLogin("CONTA-1234-5678-9ABC", MakerServer::kEmail, "equivocada");
    // Both boxes belong to the one failed attempt and are scripted in the order they appear.
    ui.Expect(MsgType::Information, "No se ha encontrado el registro del usuario, consulte a su proveedor.",
              ModalResult::OK, mbOK);
    ui.Expect(MsgType::Information, "La clave del usuario no es correcta, consulte a su proveedor.", ModalResult::OK,
              mbOK);
    form->btnConectClick();
    ExpectNotConnected();
    // Unlike a disconnect, a failed login leaves the configuration in the session, so the second
    // attempt can start from it.
    EXPECT_NE(Session().ServerConfig(), nullptr);

    controls->edPassword->setText(MakerServer::kPassword);
    form->btnConectClick();
    ExpectCustomerConnected();
    const Trail trail = RequestTrail();
    // Over the two attempts conf.ini is fetched once, while tarvel.ini and the login are sent both
    // times.
    EXPECT_EQ(CountRequests("conf.ini"), 1);
    EXPECT_EQ(CountRequests("tarvel.ini"), 2);
    EXPECT_EQ(CountRequests("ACTION=1"), 2);
    // The group files are asked again by the second attempt.
    EXPECT_EQ(CountRequests("conta_grupos.ini"), 2);
}

// The title of the program whose download window a handler opened; the
// window is closed at once.
std::string DownloadStartedBy(const std::function<void()>& handler)
{
    // Stays empty if no download window opens. Declared before the timer, so the timer is
    // destroyed first and its callback never outlives the string it refers to.
    std::string title;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&title] {
        // The cast gives null when no modal window is active or when it is of another type; that
        // tick then does nothing and the next one looks again.
        if (auto* window = dynamic_cast<TDownloadFrame*>(QApplication::activeModalWidget())) {
            title = window->DownloadRun().Inputs().Program->Titulo;
            window->close();
        }
    });
    // Has to start before the handler: the handler does not return while the modal window is open,
    // so the timer must fire inside that window's event loop.
    watcher.start(5);
    handler();
    return title;
}

TEST_F(ConnectTest, CustomerConnectEndsWithTheAutomaticDownload)
{
    EnvGuard temp("TEMP", sandbox.Path().string());
    Create({"FICHERO=/nominas/nominas_setup.exe"});
    TypeLogin("NOMIN-1-2-3");
    // Needs the form, so it follows Create, and must exist before the connect whose detail updates
    // it counts.
    const DetailRuns runs(*form);
    EXPECT_EQ(DownloadStartedBy([this] { form->btnConectClick(); }), "Nóminas");
    ExpectCustomerConnected();
    EXPECT_EQ(controls->lbProg->currentRow(), 1);
    // Row 0 is a caption; the program's row was shown once before its download.
    EXPECT_EQ(runs.Count(), 1);
}

TEST_F(ConnectTest, DemonstrationLoadStartsNoDownload)
{
    EnvGuard temp("TEMP", sandbox.Path().string());
    Create({"FICHERO=/demos/conta_demo.exe"});
    // The same kind of FICHERO argument as in the customer test, but the title stays empty because
    // the demonstration load opens no download window.
    EXPECT_EQ(DownloadStartedBy([this] { form->btnDemosClick(); }), "");
    ExpectDemoConnected();
}

// One login with gaps. The missing texts stand in the order the boxes appear: e-mail, password,
// serial, which is not the order of the fields above them. An empty password and serial therefore
// expect the password's box first.
struct EmptyFieldCase {
    const char* serial;
    const char* email;
    const char* password;
    std::vector<const char*> missing;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EmptyFieldCase.
void PrintTo(const EmptyFieldCase& c, std::ostream* os)
{
    *os << "{serial '" << c.serial << "', e-mail '" << c.email << "', password '" << c.password << "', "
        << c.missing.size() << " missing}";
}

class EmptyFieldTest : public ConnectTest, public ::testing::WithParamInterface<EmptyFieldCase> {};

TEST_P(EmptyFieldTest, EveryEmptyFieldIsNamedAndNothingIsSent)
{
    Create();
    TypeLogin(GetParam().serial, GetParam().email, GetParam().password);
    for (const char* what : GetParam().missing)
        ui.Expect(MsgType::Error, std::string("Debe introducir ") + what, ModalResult::OK, mbOK);
    form->btnConectClick();
    ExpectNotConnected();
    // Not even tarvel.ini is asked for: the field check comes before the first request and before
    // the hour-glass.
    EXPECT_TRUE(RequestTrail().empty());
    EXPECT_TRUE(ui.CursorChanges().empty());
    // The serial is not stored either, even in the cases that type one.
    EXPECT_EQ(Session().Serial(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, EmptyFieldTest,
    ::testing::Values(EmptyFieldCase{"",
                                     "",
                                     "",
                                     {"el nombre de usuario (su correo electrónico)", "su clave de acceso",
                                      "el número de serie de su programa"}},
                      EmptyFieldCase{"CONTA-1-2-3", "", "x", {"el nombre de usuario (su correo electrónico)"}},
                      EmptyFieldCase{"CONTA-1-2-3", "a@b.es", "", {"su clave de acceso"}},
                      EmptyFieldCase{"", "a@b.es", "x", {"el número de serie de su programa"}},
                      EmptyFieldCase{"", "a@b.es", "", {"su clave de acceso", "el número de serie de su programa"}}));

} // namespace
