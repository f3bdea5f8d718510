#pragma once

#include "base/UIniFileRes.h"
#include "base/aplicacion.h"
#include "client/ClientContext.h"
#include "client/HandlerIni.h"
#include "client/UCGIFileIo.h"
#include "client/UpdateCheck.h"
#include "platform/HttpClient.h"
#include "platform/StringList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The login fields as the main window read them.
struct TLoginFields {
    std::string Serial;
    std::string User;     // the e-mail address
    std::string Password;
};

// The main window's connection, without the window: the file-server client,
// the report client, the server configuration and its download groups, the
// catalogue, the login, and the way back to the not-connected state. The
// routines keep the names the main window's handlers knew them by; they ask
// and tell through the context's Ui service and pump its messages where the
// window would. The window reads its controls, calls in, and shows what the
// session holds.
class TMainSession {
public:
    // RunUpdate starts the self-update when the version check decides for it
    // (the window's download window); tests give their own.
    TMainSession(ClientContext& Context, TUpdateRunner RunUpdate);
    ~TMainSession();
    TMainSession(const TMainSession&) = delete;
    TMainSession& operator=(const TMainSession&) = delete;

    // The file-server client's address and account from the settings, and
    // the request fields and time-outs of HTTP.
    void SetupServerClients();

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
    // The catalogue from FGroupFiles, put in place whole.
    void BuildHandlerList();
    // The rows of the program list, row i for catalogue entry i: a caption
    // as it stands, a program as its title after seven blanks. Entries the
    // list does not show (programs without a title, empty captions) are
    // first dropped from the catalogue, so rows and entries stay aligned;
    // with no catalogue an empty one is made.
    std::vector<std::string> ProgramListRows();
    // The catalogue row of the program holding the file Path/FileName; -1 when none.
    int FindProgramRow(const std::string& PathAndName) const;

    ClientContext& Context;
    // The client handed to the download windows for their reports.
    HttpClient HTTP;
    std::unique_ptr<TCGIFileIo> FCgi;           // the file-server client, for the session's whole life
    std::unique_ptr<TIniFileRes> FServerConfig; // "conf.ini" of the current connection
    std::unique_ptr<TStringList> FGroupFiles;   // the connection's download groups (owned)
    std::unique_ptr<THandlerList> FHandlers;    // the catalogue, entry i = row i of the list
    std::unique_ptr<TSerial> FSerial;
    bool FConnected = false;
    bool FDemoMode = false;
    // A connect or demonstration sequence is at work: the buttons that would
    // start, end or repeat one are ignored, so nothing it uses is freed under it.
    bool FBusy = false;

private:
    // "No se han encontrado descargas disponibles ..." with which for "%s".
    void ShowNoDownloads(const std::string& which);

    TUpdateRunner runUpdate_;
};
