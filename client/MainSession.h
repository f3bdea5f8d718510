#pragma once

#include "base/UIniFileRes.h"
#include "base/aplicacion.h"
#include "client/ClientContext.h"
#include "client/HandlerIni.h"
#include "client/MainFile.h"
#include "client/UCGIFileIo.h"
#include "client/UpdateCheck.h"
#include "platform/data/StringList.h"
#include "platform/net/HttpClient.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The login fields as the main window read them.
struct TLoginFields {
    std::string Serial;
    std::string User; // the e-mail address
    std::string Password;
};

// What the detail side of the main window shows for the selected row, and
// which of its three buttons can be pressed. Texts of the catalogue are as
// the server sent them; the window turns them into display text.
struct TProgramDetails {
    std::string FileName; // the name of the program's last file
    std::string Version;
    std::string Date;           // in the short date format
    std::int64_t TotalSize = 0; // of all its files
    std::string SizeText;       // the total as "###,###,###" and " bytes"; empty for 0
    std::string Description;
    bool CanDownload = false; // btnDownload
    bool HasInfo = false;     // btmasinfo
    bool HasChanges = false;  // btcambios
    bool operator==(const TProgramDetails&) const = default;
};

// The parts of the main window that the connect and demonstration sequences
// drive. The session decides what is shown when; the window only does it.
class TMainView {
public:
    virtual ~TMainView() = default;
    // edNumSerie, edUsername and edPassword.
    virtual void EnableLoginEdits(bool Enabled) = 0;
    // gbUser, the login group as a whole.
    virtual void EnableLoginGroup(bool Enabled) = 0;
    virtual void EnableConnectButton(bool Enabled) = 0;
    virtual void EnableDemoButton(bool Enabled) = 0;
    // "&Conectar" (true) or "&Desconectar" on btnConect.
    virtual void SetConnectButton(bool ShowConnect) = 0;
    // "&Versiones de demostración" (true) or "&Desconectar" on btnDemos.
    virtual void SetDemoButton(bool ShowDemos) = 0;
    // Empties the list and the description, hides the web box and puts the
    // three detail buttons out of use; the detail edits keep their texts.
    virtual void ClearProgramList() = 0;
    // The list from the session's rows (ProgramListRows), row 0 selected;
    // the catalogue then holds only the entries shown.
    virtual void FillProgramList() = 0;
    // The download of the FICHERO file, when the catalogue holds it.
    virtual void AutoDownload() = 0;
};

// The main window's connection, without the window: the file-server client,
// the report client, the server configuration and its download groups, the
// catalogue, the login, and the way back to the not-connected state. The
// routines keep the names the system gives them; they ask and tell through
// the context's Ui service and pump its messages where the window would.
// The window reads its controls, calls in, and shows what it is given.
class TMainSession {
public:
    // RunUpdate starts the self-update when the version check decides for it
    // (the window's download window); tests give their own.
    TMainSession(ClientContext& Context, TUpdateRunner RunUpdate);
    ~TMainSession();
    TMainSession(const TMainSession&) = delete;
    TMainSession& operator=(const TMainSession&) = delete;

    // The file-server client's address and account from the settings; HTTP
    // keeps the cookies of the download server between reports.
    void SetupServerClients();
    // The file-server client goes first when the window is destroyed.
    void FreeFileServerClient() { FCgi.reset(); }

    // The connect button: back to the not-connected state when connected;
    // else the field check, the customer's connect, the list and the
    // automatic download, shown on View in that order. Ignored while a
    // sequence is at work.
    void ConnectOrDisconnect(const TLoginFields& Fields, TMainView& View);
    // The demonstration button: back to the not-connected state when
    // connected; else the demonstration list, shown on View. Ignored while a
    // sequence is at work.
    void DemosOrDisconnect(TMainView& View);
    // The exit button: false while a sequence is at work, or when the user
    // keeps a connection open.
    bool ConfirmExit();
    // What the detail side shows for the list's row Row (-1: none).
    TProgramDetails ProgramDetails(int Row) const;

    // Shows one box per empty field (user, password, serial, in that order)
    // and gives false; else keeps the serial in FSerial.
    bool CheckUserData(const TLoginFields& Fields);
    // The version file of the version site against the program's version;
    // false: the sequence must stop (the user was told, or the update runs).
    bool CheckVersion(bool Demo);
    bool LoadDownloadConfig(bool Demo);
    bool LoadProgramFiles(const TIniFileRes& Ini);
    // True when the download check script knows the customer.
    bool Login(const std::string& Email, const std::string& Password);
    // After CheckUserData: the version check, the customer's download groups
    // and the login ("La clave del usuario no es correcta..." when refused).
    // True: connected.
    bool ConnectCustomer(const TLoginFields& Fields);
    // The version check and the demonstration groups. True: connected.
    bool ConnectDemo();
    // Frees what the connection loaded and leaves the not-connected state.
    void Disconnect();
    // Adds a fetched group file to FGroupFiles, under Name.
    void AddGroup(const std::string& Name, const std::string& Caption, std::unique_ptr<TIniFileRes> Ini);
    // The catalogue from FGroupFiles, put in place whole and without the
    // entries the list does not show (programs without a title, empty
    // captions), so that row i shows entry i.
    void BuildHandlerList();
    // The rows of the program list, row i for catalogue entry i: a caption
    // as it stands, a program as its title after seven blanks.
    std::vector<std::string> ProgramListRows() const;
    // The catalogue row of the program holding the file Path/FileName; -1 when none.
    int FindProgramRow(const std::string& PathAndName) const;

    // State, as the windows read it.
    bool Connected() const { return FConnected; }
    bool DemoMode() const { return FDemoMode; }
    // A connect or demonstration sequence is at work.
    bool Busy() const { return FBusy; }
    // The serial of the last field check; none after a demonstration load.
    const TSerial* Serial() const { return FSerial.get(); }
    // The client handed to the download windows for their reports.
    HttpClient& ReportClient() { return HTTP; }
    const TIniFileRes* ServerConfig() const { return FServerConfig.get(); }
    const TGroupList* GroupFiles() const { return FGroupFiles.get(); }
    const THandlerList* Handlers() const { return FHandlers.get(); }
    // The program of catalogue entry Row; nullptr for a caption, no row or no catalogue.
    TItemIni* ProgramAt(int Row) const { return FHandlers ? FHandlers->Program(Row) : nullptr; }

private:
    // Where a list's groups come from: the demonstration list or a product.
    struct TGroupSource;
    bool LoadGroups(const TGroupSource& Source);
    // "No se han encontrado descargas disponibles ..." with which for "%s".
    void ShowNoDownloads(const std::string& which);
    // Disconnect, and the window's controls of the not-connected state.
    void ShowDisconnect(TMainView& View);
    // The catalogue with only the entries the list shows, then the list,
    // with the default cursor.
    void ShowProgramList(TMainView& View);

    ClientContext& Context;
    TUpdateRunner runUpdate_;
    HttpClient HTTP;
    std::unique_ptr<TCGIFileIo> FCgi;           // the file-server client, for the session's whole life
    std::unique_ptr<TIniFileRes> FServerConfig; // "conf.ini" of the current connection
    std::unique_ptr<TGroupList> FGroupFiles;    // the connection's download groups
    std::unique_ptr<THandlerList> FHandlers;    // the catalogue, entry i = row i of the list
    std::unique_ptr<TSerial> FSerial;
    bool FConnected = false;
    bool FDemoMode = false;
    // While a sequence is at work the buttons that would start, end or repeat
    // one are ignored, so nothing it uses is freed under it.
    bool FBusy = false;
};
