#pragma once

#include "client/ClientContext.h"
#include "client/ui/Main.h"
#include "support/EnvGuard.h"
#include "support/SampleServers.h"
#include "support/Sandbox.h"
#include "support/ScriptedUi.h"

#include <QMetaObject>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QToolButton;

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The main window's controls, found by the names the form gives them, as
// the download windows' tests find theirs.
struct MainControls {
    explicit MainControls(const TMainForm& form);

    QFrame* Panel1;
    QFrame* pnhead;
    QGroupBox* gbUser;
    QLabel* Label1;
    QLineEdit* edNumSerie;
    QLineEdit* edUsername;
    QLineEdit* edPassword;
    QToolButton* btnConect;
    QToolButton* btnDemos;
    QToolButton* btnSalir;
    QGroupBox* gbficheros;
    QListWidget* lbProg;
    QFrame* pninfofile;
    QGroupBox* gbinfofile;
    QLineEdit* ednombrefile;
    QLineEdit* edsizefile;
    QLineEdit* edverfile;
    QLineEdit* edfechafile;
    QToolButton* btmasinfo;
    QToolButton* btcambios;
    QToolButton* btnDownload;
    QCheckBox* cbhttp;
    QGroupBox* GroupBox1;
    QPlainTextEdit* mmConex;
};

// Counts the runs of lbProgClick that show a program with files: each run
// empties the file name, then writes the program's last one.
class DetailRuns {
public:
    explicit DetailRuns(TMainForm& form);
    ~DetailRuns();
    DetailRuns(const DetailRuns&) = delete;
    DetailRuns& operator=(const DetailRuns&) = delete;
    int Count() const { return count_; }

private:
    int count_ = 0;
    QMetaObject::Connection connection_;
};

// The main window as the window tests build it: a settings file in the
// test's own folder (the stored password's protection key too), the program
// started from /opt/gestor (or from where the test puts it) with arguments
// of the test's choosing, and one client context whose scripted Ui pumps
// Qt's events at every message point. Suites that use it link client_ui.
class MainWindowTest : public SandboxedTest {
protected:
    // configFolder: the XDG config folder (the protection key's) when a test
    // needs its own, such as a fake desktop's; else one in the sandbox.
    explicit MainWindowTest(const std::optional<std::string>& configFolder = std::nullopt);
    ~MainWindowTest() override;

    static constexpr const char* kProgramFile = "/opt/gestor/gestor-descargas";

    std::string SettingsPath() const { return sandbox.File("nxinicio.ini"); }
    // Writes the settings file with every server of the maker at baseUrl and
    // its accounts; extraLines (each ended by CR LF) go into SERVIDORES too.
    void WriteServerSettings(const std::string& baseUrl, const std::string& extraLines = "") const;

    // The program's command line: its file, then these arguments. The
    // window reads some at its start, the download button at its click.
    void SetArguments(std::vector<std::string> arguments) const;
    // A window started with these arguments, on the test's settings file or
    // on settingsFile.
    TMainForm& Create(std::vector<std::string> arguments = {}, const std::string& settingsFile = {});
    // Ends the window as the program does, which saves the settings.
    void Destroy()
    {
        controls.reset();
        form.reset();
    }

    // The window's connection, through the window's own accessor.
    TMainSession& Session() const { return form->GetSession(); }
    // What the window keeps, as it stores it: its settings are saved now and
    // the key read back from the file; "<none>" when the file or key is not there.
    std::string Stored(const std::string& section, const std::string& key) const;
    // The window's connect button for the sample customer (the serial of the
    // sample's CONTA product), on the servers of the settings file.
    void ConnectAsCustomer(const std::string& serial = "CONTA-0001-0002-0003") const;
    // The window's demonstration button, on the servers of the settings file.
    void ConnectDemo() const;

    // Where the program's file is; a test may set it before Create.
    std::string programFile = kProgramFile;
    EnvGuard configHome;
    ScriptedUi ui;
    ClientContext context{ui};
    // Runs at every message point after Qt's events, when set.
    std::function<void()> onPump;
    std::unique_ptr<TMainForm> form;
    // The controls of the window Create made.
    std::optional<MainControls> controls;
};
