/*
 * Builds the main window for tests and drives it through its own handlers against the servers
 * named in a settings file. A test writes that file, calls Create, then connects and looks at the
 * window through controls, whose pointers belong to the form and are good only as long as it
 * lives. The scripted Ui's hook pumps Qt's events and then runs the test's onPump, so a test can
 * act in the middle of a running operation. Stored, Session and the connect methods need a window
 * from Create.
 */
#include "support_qt/MainWindowTest.h"

#include "platform/files/IniFile.h"
#include "platform/system/CommandLine.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

#include <fstream>
#include <utility>

MainWindowTest::MainWindowTest(const std::optional<std::string>& configFolder)
    : configHome("XDG_CONFIG_HOME", configFolder ? *configFolder : sandbox.File("config"))
{
    SetCommandLine(std::vector<std::string>{kProgramFile});
    ui.SetProcessMessagesHook([this] {
        QCoreApplication::processEvents();
        if (onPump)
            onPump();
    });
}

MainWindowTest::~MainWindowTest()
{
    // Members of the derived test are already destroyed here, so a hook that captured them must
    // not run if ending the window pumps messages.
    onPump = nullptr;
    Destroy();
    SetCommandLine(std::vector<std::string>{kProgramFile});
}

void MainWindowTest::WriteServerSettings(const std::string& baseUrl, const std::string& extraLines) const
{
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // window reads it.
    std::ofstream(SettingsPath()) << "[CONFIGURACION]\r\nURLINI=" << baseUrl
                                  << "\r\n[SERVIDORES]\r\nURLVERSION=" << baseUrl << "\r\nURLDESCARGAS=" << baseUrl
                                  << "\r\nUSUARIODESCARGAS=" << MakerServer::kDownloadUser
                                  << "\r\nCLAVEDESCARGAS=" << MakerServer::kDownloadPassword
                                  << "\r\nURLFICHEROS=" << baseUrl << "\r\nUSUARIOFICHEROS=" << MakerServer::kFileUser
                                  << "\r\nCLAVEFICHEROS=" << MakerServer::kFilePassword << "\r\n"
                                  << extraLines;
}

void MainWindowTest::SetArguments(std::vector<std::string> arguments) const
{
    arguments.insert(arguments.begin(), programFile);
    SetCommandLine(arguments);
}

TMainForm& MainWindowTest::Create(std::vector<std::string> arguments, const std::string& settingsFile)
{
    SetArguments(std::move(arguments));
    controls.reset();
    // The new window is built before the assignment ends an earlier one; call Destroy first when
    // the two must not overlap.
    form = std::make_unique<TMainForm>(context, settingsFile.empty() ? SettingsPath() : settingsFile);
    controls.emplace(*form);
    return *form;
}

std::string MainWindowTest::Stored(const std::string& section, const std::string& key) const
{
    form->SaveSettings();
    return TIniFile(form->SettingsFile()).ReadString(section, key, "<none>");
}

void MainWindowTest::ConnectAsCustomer(const std::string& serial) const
{
    controls->edNumSerie->setText(QString::fromStdString(serial));
    controls->edUsername->setText(QString::fromStdString(MakerServer::kEmail));
    controls->edPassword->setText(QString::fromStdString(MakerServer::kPassword));
    // The handler is called directly, not through the button, and the session is checked as soon
    // as it returns.
    form->btnConectClick();
    EXPECT_TRUE(Session().Connected());
    EXPECT_FALSE(Session().DemoMode());
}

void MainWindowTest::ConnectDemo() const
{
    form->btnDemosClick();
    EXPECT_TRUE(Session().Connected());
    EXPECT_TRUE(Session().DemoMode());
}

namespace {

// A child with this name but another class counts as not found: the test fails and the pointer
// stays null.
template <class Control> Control* control(const TMainForm& form, const char* name)
{
    auto* found = form.findChild<Control*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace

MainControls::MainControls(const TMainForm& form)
    : Panel1(control<QFrame>(form, "Panel1")), pnhead(control<QFrame>(form, "pnhead")),
      gbUser(control<QGroupBox>(form, "gbUser")), Label1(control<QLabel>(form, "Label1")),
      edNumSerie(control<QLineEdit>(form, "edNumSerie")), edUsername(control<QLineEdit>(form, "edUsername")),
      edPassword(control<QLineEdit>(form, "edPassword")), btnConect(control<QToolButton>(form, "btnConect")),
      btnDemos(control<QToolButton>(form, "btnDemos")), btnSalir(control<QToolButton>(form, "btnSalir")),
      gbficheros(control<QGroupBox>(form, "gbficheros")), lbProg(control<QListWidget>(form, "lbProg")),
      pninfofile(control<QFrame>(form, "pninfofile")), gbinfofile(control<QGroupBox>(form, "gbinfofile")),
      ednombrefile(control<QLineEdit>(form, "ednombrefile")), edsizefile(control<QLineEdit>(form, "edsizefile")),
      edverfile(control<QLineEdit>(form, "edverfile")), edfechafile(control<QLineEdit>(form, "edfechafile")),
      btmasinfo(control<QToolButton>(form, "btmasinfo")), btcambios(control<QToolButton>(form, "btcambios")),
      btnDownload(control<QToolButton>(form, "btnDownload")), cbhttp(control<QCheckBox>(form, "cbhttp")),
      GroupBox1(control<QGroupBox>(form, "GroupBox1")), mmConex(control<QPlainTextEdit>(form, "mmConex"))
{}

DetailRuns::DetailRuns(TMainForm& form)
{
    auto* name = form.findChild<QLineEdit*>("ednombrefile");
    // Emptying the name emits textChanged too and is not counted. Showing "a.zip" again gives ""
    // and then "a.zip", which is one run; without the emptying, an unchanged text would emit
    // nothing.
    connection_ = QObject::connect(name, &QLineEdit::textChanged, [this](const QString& text) {
        if (!text.isEmpty())
            ++count_;
    });
}

DetailRuns::~DetailRuns()
{
    // The lambda holds this and has no receiver object to end it, so the connection could outlive
    // the counter and write to a dead count.
    QObject::disconnect(connection_);
}
