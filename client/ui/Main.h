#pragma once

#include "client/ClientContext.h"
#include "client/HandlerIni.h"
#include "client/MainSession.h"
#include "platform/data/StringList.h"
#include "platform/files/IniFile.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <memory>
#include <string>

// Generated form classes live in Forms, clear of the Ui service class.
namespace Forms {
class Ui_MainForm;
}

// The program's main window: login fields, the list of available downloads,
// the detail of the selected program and the buttons that connect, list the
// demonstration versions, download and leave. It owns the settings file for
// its whole life and, through its session, everything a connection loaded.
//
// Its handlers live in several sources: the window, its settings and its
// end in Main.cpp, its controls in MainLayout.cpp, and the connect, list and
// download handlers in sources of their own. The handlers read the
// controls, call the session and show what it gives.
class TMainForm : public QWidget, private TMainView {
    Q_OBJECT
public:
    // context: the services of this window and of every window it opens; it
    // must outlive the window. settingsFile: where nxinicio.ini lives; tests
    // give a folder of their own.
    explicit TMainForm(ClientContext& context, std::string settingsFile = DefaultSettingsFile(),
                       QWidget* parent = nullptr);
    // Destroy: FormDestroy, then SaveSettings, then the connection's objects.
    ~TMainForm() override;

    // nxinicio.ini beside the program's file.
    static std::string DefaultSettingsFile();
    const std::string& SettingsFile() const { return FSettingsFile; }

    void LoadSettings();
    // Writes the fields back and saves the file; a file that cannot be
    // written is reported in an error box. Nothing without FSettings.
    void SaveSettings();
    // True: "&Conectar" with image 1 of imglist; false: "&Desconectar" with image 0.
    void SetConnectButton(bool ShowConnect) override;

    // After a customer connect: selects the program holding the FICHERO file
    // and starts its download.
    void AutoDownload() override;

    // The list step that ends a connect: lbProg gets the session's rows, row
    // 0 selected; the session has already dropped what is not shown.
    void FillProgramList() override;
    // Selects the row and runs lbProgClick once, as a click on it would.
    void SelectRow(int row);
    // The program of the selected row; nullptr for a caption or no selection.
    TItemIni* SelectedProgram() const;

    // The login fields as they stand.
    TLoginFields LoginFields() const;
    // The connection; its state is the session's, read through its const
    // accessors and changed only by its routines.
    TMainSession& GetSession() { return Session; }
    const TMainSession& GetSession() const { return Session; }
    // The self-update as the version check starts it: the update window.
    static TUpdateRunner UpdateRunner(ClientContext& context);

public slots:
    void FormCreate();
    void FormDestroy();
    void btnConectClick();
    void btnSalirClick();
    void btnDemosClick();
    void btnDownloadClick();
    void lbProgClick();
    void btmasinfoClick();
    void btcambiosClick();
    void cbhttpClick();

private:
    // Builds the controls from the form and connects their handlers.
    void SetupControls();

    // The view the session's sequences drive.
    void EnableLoginEdits(bool Enabled) override;
    void EnableLoginGroup(bool Enabled) override;
    void EnableConnectButton(bool Enabled) override;
    void EnableDemoButton(bool Enabled) override;
    void SetDemoButton(bool ShowDemos) override;
    void ClearProgramList() override;

    // Controls: the generated form's members, named as the form names them.
    std::unique_ptr<Forms::Ui_MainForm> form_;
    // Glyphs of btnConect: 0 for "&Desconectar", 1 for "&Conectar".
    QList<QIcon> imglist;

    // The services handed to every window this one opens.
    ClientContext& Context;
    // The connection: servers' clients, configuration, groups, catalogue,
    // login and its state (connected, demonstration, busy).
    TMainSession Session;

    std::string FSettingsFile;
    std::unique_ptr<TIniFile> FSettings; // the open settings file; empty when there is none
    bool FUseHttp = true;
    std::string FAutoFile;
    std::string FDownloadDir;
};

// The program's one main window while it runs; nullptr otherwise.
extern TMainForm* MainForm;
