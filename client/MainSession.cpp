#include "client/MainSession.h"

#include "client/DownloadReports.h"
#include "client/DownloadTexts.h"
#include "client/MainFile.h"
#include "platform/NumberFormat.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"
#include "platform/UrlQuery.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kMainGroupCaption = "Relación de descargas";
const char* const kOtherGroupCaption = "Otras descargas";
const char* const kVersionSection = "ZEPLO";

} // namespace

TMainSession::TMainSession(ClientContext& Context, TUpdateRunner RunUpdate)
    : Context(Context), FCgi(std::make_unique<TCGIFileIo>(Context, nullptr, TConnectionErrors::Show)),
      runUpdate_(std::move(RunUpdate))
{
}

TMainSession::~TMainSession() = default;

void TMainSession::SetupServerClients()
{
    const ServerSettings& servers = Context.Servers;
    FCgi->BaseURL = servers.FileUrl;
    FCgi->UserName = servers.FileUser;
    FCgi->Password = servers.FilePassword;

    // The download windows report through HTTP, each report with the
    // request values of DownloadReportRequest.
    HTTP.AllowCookies = true;
}

void TMainSession::ShowNoDownloads(const std::string& which)
{
    Context.ui.MessageDlg(FormatText(rsNoDescargasPrograma, {which}), MsgType::Error, mbCancel);
}

bool TMainSession::CheckUserData(const TLoginFields& Fields)
{
    const struct {
        const std::string& value;
        const char* what;
    } fields[] = {
        {Fields.User, "el nombre de usuario (su correo electrónico)"},
        {Fields.Password, "su clave de acceso"},
        {Fields.Serial, "el número de serie de su programa"},
    };
    bool complete = true;
    for (const auto& field : fields) {
        if (field.value.empty()) {
            Context.ui.MessageDlg(FormatText(rsDebeIntroducir, {field.what}), MsgType::Error, mbOK);
            complete = false;
        }
    }
    if (!complete)
        return false;
    FSerial = std::make_unique<TSerial>(Fields.Serial);
    return true;
}

bool TMainSession::CheckVersion(bool Demo)
{
    // A customer's update goes into the work folder; the demonstrations ask
    // for a folder.
    return CheckProgramVersion(Context, runUpdate_, Context.Servers.VersionUrl + "/tarvel/tarvel.ini",
                               kProgramVersion, kVersionSection, true, !Demo);
}

bool TMainSession::LoadDownloadConfig(bool Demo)
{
    Context.ui.ProcessMessages();
    if (!FServerConfig)
        FServerConfig = FCgi->GetConfig("conf.ini");
    if (!FServerConfig) {
        ShowNoDownloads("0");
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
            ShowNoDownloads("Versiones de demostración");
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
        ShowNoDownloads("1");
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
        ShowNoDownloads("2");
    return loaded;
}

bool TMainSession::LoadProgramFiles(const TIniFileRes& Ini)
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

bool TMainSession::Login(const std::string& Email, const std::string& Password)
{
    try {
        const ServerSettings& servers = Context.Servers;
        TCGIFileIo login(Context, nullptr, TConnectionErrors::Show);
        login.BaseURL = servers.DownloadUrl;
        login.ConfigScript = DownloadCheckScript;
        login.UserName = servers.DownloadUser;
        login.Password = servers.DownloadPassword;
        const std::string reply = login.Query(UrlQuery{{"ACTION", "1"}, {"EMAIL", Email}, {"PASS", Password}},
                                              login.MakeSID(Email + Password));
        std::int32_t customer = 0;
        return TryStrToInt(Trim(reply), customer);
    } catch (const std::exception&) {
        Context.ui.MessageDlg("No se ha encontrado el registro del usuario, consulte a su proveedor.",
                              MsgType::Information, mbOK);
        return false;
    }
}

bool TMainSession::ConnectCustomer(const TLoginFields& Fields)
{
    FDemoMode = false;
    if (!CheckVersion(false) || !LoadDownloadConfig(false))
        return false;
    Context.ui.ProcessMessages();
    if (!Login(Fields.User, Fields.Password)) {
        Context.ui.MessageDlg("La clave del usuario no es correcta, consulte a su proveedor.", MsgType::Information,
                              mbOK);
        return false;
    }
    Context.ui.ProcessMessages();
    FConnected = true;
    return true;
}

bool TMainSession::ConnectDemo()
{
    if (!CheckVersion(true))
        return false;
    FSerial.reset();
    if (!LoadDownloadConfig(true))
        return false;
    FDemoMode = true;
    FConnected = true;
    return true;
}

void TMainSession::Disconnect()
{
    FDemoMode = false;
    FConnected = false;
    FHandlers.reset();
    FServerConfig.reset();
    FGroupFiles.reset();
}

void TMainSession::BuildHandlerList()
{
    FHandlers.reset();
    // Built aside and put in place whole: while the missing digests are asked
    // for, messages are pumped, and no row may meet a half-built catalogue.
    auto handlers = std::make_unique<THandlerList>(Context);
    if (FGroupFiles) {
        for (int i = 0; i < FGroupFiles->Count(); ++i) {
            const auto* group = dynamic_cast<const TMainFile*>(FGroupFiles->Objects(i));
            if (group && group->GroupIni)
                handlers->AddGroup(group->GroupCaption, *group->GroupIni);
        }
    }
    FHandlers = std::move(handlers);
}

std::vector<std::string> TMainSession::ProgramListRows()
{
    // Program rows are indented under their group's caption.
    static const std::string programIndent(7, ' ');
    if (!FHandlers)
        FHandlers = std::make_unique<THandlerList>(Context);
    TStringList& items = FHandlers->Items;
    for (int i = items.Count() - 1; i >= 0; --i) {
        if (!items[i].empty())
            continue;
        const TItemIni* item = FHandlers->Program(i);
        if (!item || item->Titulo.empty())
            items.Delete(i);
    }
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(items.Count()));
    for (int i = 0; i < items.Count(); ++i) {
        const TItemIni* item = FHandlers->Program(i);
        rows.push_back(item ? programIndent + item->Titulo : items[i]);
    }
    return rows;
}

int TMainSession::FindProgramRow(const std::string& PathAndName) const
{
    if (PathAndName.empty() || !FHandlers)
        return -1;
    const TStringList& items = FHandlers->Items;
    for (int i = 0; i < items.Count(); ++i) {
        const TItemIni* program = FHandlers->Program(i);
        if (!program)
            continue;
        for (int f = 0; f < program->Files.Count(); ++f) {
            const TFileItem* file = program->File(f);
            if (file->Path + "/" + file->FileName == PathAndName)
                return i;
        }
    }
    return -1;
}
