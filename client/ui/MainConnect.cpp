// The connect sequence of the main window: the login fields, the version
// check, the server configuration and its download groups, the login, the
// demonstration list and the way back to the not-connected state.
#include "client/ui/Main.h"

#include "client/DownloadReports.h"
#include "client/DownloadTexts.h"
#include "client/MainFile.h"
#include "client/ServerSettings.h"
#include "client/ui/fudptools.h"
#include "platform/NumberFormat.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"
#include "platform/ui/QtText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

#include <cstdint>
#include <exception>

namespace {

const char* const kMainGroupCaption = "Relación de descargas";
const char* const kOtherGroupCaption = "Otras descargas";
const char* const kDemoCaption = "&Versiones de demostración";
const char* const kDisconnectCaption = "&Desconectar";
const char* const kVersionSection = "ZEPLO";

// Marks a sequence as at work for its whole scope, also when it ends by an
// exception.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
};

void showNoDownloads(Ui& ui, const std::string& which)
{
    ui.MessageDlg(FormatText(rsNoDescargasPrograma, {which}), MsgType::Error, mbCancel);
}

std::string versionFileUrl(const ServerSettings& servers)
{
    return servers.VersionUrl + "/tarvel/tarvel.ini";
}

} // namespace

void TMainForm::SetupServerClients()
{
    const ServerSettings& servers = Context.Servers;
    FCgi->BaseURL = servers.FileUrl;
    FCgi->UserName = servers.FileUser;
    FCgi->Password = servers.FilePassword;

    // The download windows report through HTTP, each report with the
    // request values of DownloadReportRequest.
    HTTP.AllowCookies = true;
}

void TMainForm::btnConectClick()
{
    if (FBusy)
        return;
    FDemoMode = false;
    if (FConnected) {
        Disconnect();
        return;
    }
    if (!CheckUserData())
        return;

    BusyScope busy(FBusy);
    const auto enableEdits = [this](bool enabled) {
        edNumSerie->setEnabled(enabled);
        edUsername->setEnabled(enabled);
        edPassword->setEnabled(enabled);
    };
    enableEdits(false);
    CursorGuard cursor(Context.ui);
    Context.ui.ProcessMessages();

    if (!CheckProgramVersion(Context, versionFileUrl(Context.Servers), kProgramVersion, kVersionSection, true, true)
        || !LoadDownloadConfig(false)) {
        enableEdits(true);
        return;
    }
    Context.ui.ProcessMessages();
    if (!Login()) {
        Context.ui.MessageDlg("La clave del usuario no es correcta, consulte a su proveedor.", MsgType::Information,
                              mbOK);
        enableEdits(true);
        return;
    }
    Context.ui.ProcessMessages();

    btnDemos->setEnabled(false);
    FConnected = true;
    SetConnectButton(false);
    Context.ui.ProcessMessages();

    BuildHandlerList();
    Context.ui.SetScreenCursor(ScreenCursorShape::Default);
    FillProgramList();
    Context.ui.ProcessMessages();
    AutoDownload();
}

bool TMainForm::CheckUserData()
{
    const struct {
        QLineEdit* edit;
        const char* what;
    } fields[] = {
        {edUsername, "el nombre de usuario (su correo electrónico)"},
        {edPassword, "su clave de acceso"},
        {edNumSerie, "el número de serie de su programa"},
    };
    bool complete = true;
    for (const auto& field : fields) {
        if (field.edit->text().isEmpty()) {
            Context.ui.MessageDlg(FormatText(rsDebeIntroducir, {field.what}), MsgType::Error, mbOK);
            complete = false;
        }
    }
    if (!complete)
        return false;
    FSerial = std::make_unique<TSerial>(ToStdString(edNumSerie->text()));
    return true;
}

bool TMainForm::LoadDownloadConfig(bool Demo)
{
    Context.ui.ProcessMessages();
    if (!FServerConfig)
        FServerConfig = FCgi->GetConfig("conf.ini");
    if (!FServerConfig) {
        showNoDownloads(Context.ui, "0");
        return false;
    }
    FGroupFiles = std::make_unique<TStringList>(true);
    const auto addGroup = [this](const std::string& name, const std::string& caption,
                                 std::unique_ptr<TIniFileRes> ini) {
        FGroupFiles->AddObject(name, new TMainFile(name, caption, std::move(ini)));
    };

    if (Demo) {
        FSerial.reset();
        const std::string config = FServerConfig->ReadString("DEMOS", "CONFIG", "");
        if (!config.empty()) {
            Context.ui.ProcessMessages();
            if (const std::unique_ptr<TIniFileRes> list = FCgi->GetConfig(config))
                return LoadProgramFiles(*list);
        }
        const std::string url = FServerConfig->ReadString("DEMOS", "URL", "");
        if (url.empty()) {
            showNoDownloads(Context.ui, "Versiones de demostración");
            return false;
        }
        Context.ui.ProcessMessages();
        std::unique_ptr<TIniFileRes> group = FCgi->GetConfig(url);
        if (!group)
            return false;
        addGroup(kMainGroupCaption, kMainGroupCaption, std::move(group));
        return true;
    }

    // The product code: the serial's first group, empty unless it has four.
    const std::string product = FSerial ? FSerial->Group1 : std::string();
    const std::string config = FServerConfig->ReadString(product, "config", "");
    if (!config.empty()) {
        Context.ui.ProcessMessages();
        const std::unique_ptr<TIniFileRes> list = FCgi->GetConfig(config);
        if (list && list->SectionExists("main"))
            return LoadProgramFiles(*list);
    }
    const std::string url = FServerConfig->ReadString(product, "URL", "");
    if (url.empty()) {
        showNoDownloads(Context.ui, "1");
        return false;
    }
    Context.ui.ProcessMessages();
    bool loaded = false;
    if (std::unique_ptr<TIniFileRes> group = FCgi->GetConfig(url)) {
        const std::string common = group->ReadString("comun", "fichero", "");
        addGroup(kMainGroupCaption, kMainGroupCaption, std::move(group));
        loaded = true;
        if (!common.empty()) {
            std::unique_ptr<TIniFileRes> other = FCgi->GetConfig(common);
            loaded = other != nullptr;
            if (other)
                addGroup(common, kOtherGroupCaption, std::move(other));
        }
    }
    if (!loaded)
        showNoDownloads(Context.ui, "2");
    return loaded;
}

bool TMainForm::LoadProgramFiles(const TIniFileRes& Ini)
{
    try {
        TStringList sections;
        Ini.GetSectionNames(sections);
        for (const TStringList::Entry& section : sections) {
            const std::string caption = Ini.ReadString(section.Text, "descripcion", "");
            const std::string file = Ini.ReadString(section.Text, "fichero", "");
            std::unique_ptr<TIniFileRes> group = FCgi->GetConfig(file);
            Context.ui.ProcessMessages();
            if (group)
                FGroupFiles->AddObject(file, new TMainFile(file, caption, std::move(group)));
        }
        return FGroupFiles->Count() > 0;
    } catch (const std::exception& e) {
        Context.ui.MessageDlg(std::string("Error en la lectura de la configuración ") + e.what(), MsgType::Error,
                              mbCancel);
        return false;
    }
}

bool TMainForm::Login()
{
    try {
        const ServerSettings& servers = Context.Servers;
        TCGIFileIo login(Context, nullptr, true);
        login.BaseURL = servers.DownloadUrl;
        login.ConfigScript = DownloadCheckScript;
        login.UserName = servers.DownloadUser;
        login.Password = servers.DownloadPassword;
        const std::string email = ToStdString(edUsername->text());
        const std::string password = ToStdString(edPassword->text());
        const std::string reply = login.Query(UrlQuery{{"ACTION", "1"}, {"EMAIL", email}, {"PASS", password}},
                                              login.MakeSID(email + password));
        std::int32_t customer = 0;
        return TryStrToInt(Trim(reply), customer);
    } catch (const std::exception&) {
        Context.ui.MessageDlg("No se ha encontrado el registro del usuario, consulte a su proveedor.",
                              MsgType::Information, mbOK);
        return false;
    }
}

void TMainForm::Disconnect()
{
    FDemoMode = false;
    SetConnectButton(true);
    FConnected = false;
    FHandlers.reset();
    FServerConfig.reset();
    FGroupFiles.reset();
    btnDownload->setEnabled(false);
    cbhttp->hide();
    btnDemos->setEnabled(true);
    gbUser->setEnabled(true);
    lbProg->clear();
    mmConex->clear();
    edNumSerie->setEnabled(true);
    edUsername->setEnabled(true);
    edPassword->setEnabled(true);
    btmasinfo->setEnabled(false);
    btcambios->setEnabled(false);
}

void TMainForm::btnDemosClick()
{
    if (FBusy)
        return;
    if (FConnected) {
        Disconnect();
        btnDemos->setText(kDemoCaption);
        btnConect->setEnabled(true);
        return;
    }

    BusyScope busy(FBusy);
    CursorGuard cursor(Context.ui);
    if (!CheckProgramVersion(Context, versionFileUrl(Context.Servers), kProgramVersion, kVersionSection, true, false))
        return;
    FSerial.reset();
    if (!LoadDownloadConfig(true))
        return;
    FDemoMode = true;
    gbUser->setEnabled(false);
    btnDemos->setText(kDisconnectCaption);
    FConnected = true;
    BuildHandlerList();
    Context.ui.SetScreenCursor(ScreenCursorShape::Default);
    FillProgramList();
    btnConect->setEnabled(false);
}
