#pragma once

#include "base/UIniFileRes.h"
#include "base/aplicacion.h"
#include "client/ClientContext.h"
#include "client/HandlerIni.h"
#include "client/UCGIFileIo.h"
#include "platform/IniFile.h"
#include "platform/StringList.h"

#include "ui_Main.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <memory>
#include <string>


// The program's main window: login fields, the list of available downloads,
// the detail of the selected program and the buttons that connect, list the
// demonstration versions, download and leave. It owns the settings file for
// its whole life and, while connected, everything the connection loaded.
//
// Its handlers live in several sources: the window, its settings and its
// end in Main.cpp, its controls in MainLayout.cpp, and the connect, list and
// download handlers in sources of their own.
class TMainForm : public QWidget, public Forms::Ui_MainForm {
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
    void SetConnectButton(bool ShowConnect);

    // After a customer connect: selects the program holding the FICHERO file
    // and starts its download.
    void AutoDownload();
    // One entry "mount point: source" per network mount; gives the count.
    int GetNetworkDrives(TStringList& List);

    // The list steps that end a connect: the catalogue from FGroupFiles, then
    // lbProg from the catalogue with row 0 selected.
    void BuildHandlerList();
    void FillProgramList();
    // The program of the selected row; nullptr for a caption or no selection.
    TItemIni* SelectedProgram() const;

    // The connect sequence: the login fields, the server configuration and
    // its download groups, the login, and the way back.
    bool CheckUserData();
    bool LoadDownloadConfig(bool Demo);
    bool LoadProgramFiles(const TIniFileRes& Ini);
    bool Login();
    void Disconnect();
    // The file-server client's address and account from the settings, and
    // the request fields of HTTP.
    void SetupServerClients();

    // Controls: the generated form's members, named as the form names them.
    // Glyphs of btnConect: 0 for "&Desconectar", 1 for "&Conectar".
    QList<QIcon> imglist;

    // The services handed to every window this one opens.
    ClientContext& Context;

    // The client handed to the download windows for their reports.
    HttpClient HTTP;

    // The window's state. The handlers of every source use it, and tests
    // set it, so it is public.
    std::string FSettingsFile;
    std::unique_ptr<TIniFile> FSettings;          // the open settings file; empty when there is none
    std::unique_ptr<TIniFileRes> FServerConfig;   // "conf.ini" of the current connection
    std::unique_ptr<TStringList> FGroupFiles;     // the connection's download groups (owned)
    std::unique_ptr<THandlerList> FHandlers;      // the catalogue shown in lbProg, row i = entry i
    std::unique_ptr<TSerial> FSerial;
    bool FConnected = false;
    bool FDemoMode = false;
    bool FUseHttp = true;
    std::string FAutoFile;
    std::string FDownloadDir;
    std::unique_ptr<TCGIFileIo> FCgi;             // the window's file-server client, from FormCreate to FormDestroy
    // A connect or demonstration sequence is at work: the buttons that would
    // start, end or repeat one are ignored, so nothing it uses is freed under it.
    bool FBusy = false;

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
};

// The program's one main window while it runs; nullptr otherwise.
extern TMainForm* MainForm;
