/*
 * Holds the steps and checks shared by the connect tests. SetUp resets the test site and points
 * the settings file at it, Create reads that file and shows the window, and TypeLogin fills the
 * edits; after a press, one of the three Expect methods compares session and window with a
 * complete state: not connected, connected as a customer, or in demonstration. Checking the whole
 * state each time catches a control that one way through the sequence forgot to restore.
 */
#include "ConnectFixture.h"

#include "base/aplicacion.h"
#include "client/DownloadReports.h"
#include "client/MainFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

#include <utility>

void ConnectTest::SetUp()
{
    // The site is shared by the tests of the suite, so it is reset before each one. The settings
    // must be written now, before Create reads them.
    SuiteSite::Reset();
    WriteServerSettings(Site().BaseUrl());
}

TMainForm& ConnectTest::Create(std::vector<std::string> arguments)
{
    // A widget counts as visible only when its window is shown, and the checks of the web box
    // depend on that.
    MainWindowTest::Create(std::move(arguments)).show();
    return *form;
}

void ConnectTest::TypeLogin(const std::string& serial, const std::string& email, const std::string& password) const
{
    controls->edNumSerie->setText(QString::fromStdString(serial));
    controls->edUsername->setText(QString::fromStdString(email));
    controls->edPassword->setText(QString::fromStdString(password));
}

std::string ConnectTest::ReplyFor(const std::string& file, const std::string& body)
{
    std::string escaped;
    // The body becomes a JSON string, so line breaks, quotes and backslashes are escaped: a line
    // break turns into the two characters \n. Other control characters pass unchanged and
    // therefore must not occur in the body.
    for (char c : body) {
        if (c == '\n')
            escaped += "\\n";
        else if (c == '"' || c == '\\')
            escaped += std::string("\\") + c;
        else
            escaped += c;
    }
    // The & closes the file name in the request, so a longer name that starts the same does not
    // match.
    return R"({"match": "FILE=)" + file + R"(&", "action": "reply", "body": ")" + escaped + "\"}";
}

int ConnectTest::CountRequests(const std::string& entry) const
{
    const std::vector<std::string> trail = Site().RequestTrail();
    // Entries are compared whole: "ACTION=1" does not count an "ACTION=12".
    return static_cast<int>(std::count(trail.begin(), trail.end(), entry));
}

std::vector<std::string> ConnectTest::Rows() const
{
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(controls->lbProg->count()));
    for (int i = 0; i < controls->lbProg->count(); ++i)
        rows.push_back(controls->lbProg->item(i)->text().toStdString());
    return rows;
}

std::vector<std::string> ConnectTest::GroupNames() const
{
    std::vector<std::string> names;
    // Without a list the result is empty, so a test can ask before any connect.
    if (Session().GroupFiles())
        for (const TGroupList::Entry& entry : *Session().GroupFiles())
            names.push_back(entry.Text + "=" + entry.Object->SourceName);
    return names;
}

std::vector<std::string> ConnectTest::GroupCaptions() const
{
    std::vector<std::string> captions;
    // Captions may be there without a connection, since a failed connect can leave the groups it
    // had already read.
    if (Session().GroupFiles())
        for (const TGroupList::Entry& entry : *Session().GroupFiles())
            captions.push_back(entry.Object->GroupCaption);
    return captions;
}

// Covers session, edits, captions, list, download buttons and cursor together, so it holds both
// before a connect and after any failed one.
void ConnectTest::ExpectNotConnected() const
{
    EXPECT_FALSE(Session().Connected());
    EXPECT_FALSE(Session().DemoMode());
    EXPECT_FALSE(Session().Busy());
    // Qt counts a widget as enabled only if its parents are too, so a disabled group around the
    // edits would fail here as well.
    EXPECT_TRUE(controls->edNumSerie->isEnabled());
    EXPECT_TRUE(controls->edUsername->isEnabled());
    EXPECT_TRUE(controls->edPassword->isEnabled());
    EXPECT_TRUE(controls->gbUser->isEnabled());
    EXPECT_EQ(controls->btnConect->text().toStdString(), "&Conectar");
    EXPECT_TRUE(controls->btnConect->isEnabled());
    EXPECT_EQ(controls->btnDemos->text().toStdString(), "&Versiones de demostración");
    EXPECT_TRUE(controls->btnDemos->isEnabled());
    EXPECT_EQ(controls->lbProg->count(), 0);
    EXPECT_TRUE(controls->mmConex->toPlainText().isEmpty());
    EXPECT_FALSE(controls->cbhttp->isVisible());
    EXPECT_FALSE(controls->btnDownload->isEnabled());
    EXPECT_FALSE(controls->btmasinfo->isEnabled());
    EXPECT_FALSE(controls->btcambios->isEnabled());
    EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
}

// The edits are locked one by one while their group stays enabled, because the connect button must
// remain usable to disconnect.
void ConnectTest::ExpectCustomerConnected() const
{
    EXPECT_TRUE(Session().Connected());
    EXPECT_FALSE(Session().DemoMode());
    EXPECT_FALSE(Session().Busy());
    EXPECT_FALSE(controls->edNumSerie->isEnabled());
    EXPECT_FALSE(controls->edUsername->isEnabled());
    EXPECT_FALSE(controls->edPassword->isEnabled());
    EXPECT_TRUE(controls->gbUser->isEnabled());
    EXPECT_EQ(controls->btnConect->text().toStdString(), "&Desconectar");
    EXPECT_TRUE(controls->btnConect->isEnabled());
    EXPECT_FALSE(controls->btnDemos->isEnabled());
    EXPECT_GT(controls->lbProg->count(), 0);
    // Row 0 is selected unless the automatic download chose the program.
    if (GetParamValue("FICHERO").empty()) {
        EXPECT_EQ(controls->lbProg->currentRow(), 0);
    }
    EXPECT_TRUE(controls->cbhttp->isVisible());
    // Compares the box with the setting whichever way it stands, so the check serves tests with
    // either choice.
    EXPECT_EQ(controls->cbhttp->isChecked() ? "S" : "", Stored("DATOSDEF", "HTTPPROTOCOL"));
    // A report request built now must carry both limits, for connecting and for reading.
    EXPECT_EQ(DownloadReportRequest(context).ReadTimeout, 20000);
    EXPECT_EQ(DownloadReportRequest(context).ConnectTimeout, 20000);
    EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
}

// The two buttons swap roles: the demonstration button now disconnects, while the connect button
// keeps its caption and is disabled.
void ConnectTest::ExpectDemoConnected() const
{
    EXPECT_TRUE(Session().Connected());
    EXPECT_TRUE(Session().DemoMode());
    EXPECT_FALSE(Session().Busy());
    // Here the whole user group is locked, not just the edits as for a customer.
    EXPECT_FALSE(controls->gbUser->isEnabled());
    EXPECT_FALSE(controls->btnConect->isEnabled());
    EXPECT_EQ(controls->btnConect->text().toStdString(), "&Conectar");
    EXPECT_EQ(controls->btnDemos->text().toStdString(), "&Desconectar");
    EXPECT_TRUE(controls->btnDemos->isEnabled());
    EXPECT_GT(controls->lbProg->count(), 0);
    EXPECT_TRUE(controls->cbhttp->isVisible());
    // A demonstration has no serial at all, so the pointer is null rather than leading to an empty
    // text.
    EXPECT_EQ(Session().Serial(), nullptr);
    // The reports of a demonstration download may not wait for ever either.
    EXPECT_EQ(DownloadReportRequest(context).ReadTimeout, 20000);
    EXPECT_EQ(DownloadReportRequest(context).ConnectTimeout, 20000);
    EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
}

// The argument ends the message, as a number or as a name: "2" gives "... seleccionado 2".
std::string NoDownloads(const std::string& which)
{
    return "No se han encontrado descargas disponibles para el programa seleccionado " + which;
}
