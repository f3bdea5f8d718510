/*
 * Runs the main window's connection, from its buttons to the rows of the program list. Connecting
 * checks the program version, reads the server configuration, gathers the group files in
 * FGroupFiles and builds the catalogue FHandlers from them; a customer must also fill in the login
 * fields and pass the login. FBusy turns away a second request while messages are processed, and
 * FConnected decides whether a button connects or disconnects. SetupServerClients gives FCgi the
 * address and account that the configuration fetches then use.
 */
#include "client/MainSession.h"

#include "base/cadenas.h"
#include "client/DownloadReports.h"
#include "client/DownloadTexts.h"
#include "client/MainFile.h"
#include "platform/ScopeGuard.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"
#include "platform/net/UrlQuery.h"
#include "platform/text/NumberFormat.h"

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

// The demonstration list and a product's list are found the same way: a
// group-list file under "config", else one group file under "URL".
struct TMainSession::TGroupSource {
    // Section of the server configuration in which "config" and "URL" are looked up.
    std::string Section;
    // A customer's group-list counts only with a "main" section holding a line.
    bool ListNeedsMain;
    // A customer's group file may name the group "Otras descargas" under "comun".
    bool WithCommon;
    // The no-downloads text with no "URL"; and with a group file not
    // fetched, when that is told at all.
    std::string NoUrl;
    std::string NotFetched;
};

TMainSession::TMainSession(ClientContext& Context, TUpdateRunner RunUpdate)
    : Context(Context), runUpdate_(std::move(RunUpdate)),
      FCgi(std::make_unique<TCGIFileIo>(Context, nullptr, TConnectionErrors::Show))
{}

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

void TMainSession::ShowDisconnect(TMainView& View)
{
    // The catalogue goes first, so ProgramListRows is already empty when the view changes.
    Disconnect();
    View.SetConnectButton(true);
    View.ClearProgramList();
    View.EnableDemoButton(true);
    View.EnableLoginGroup(true);
    View.EnableLoginEdits(true);
}

void TMainSession::ShowProgramList(TMainView& View)
{
    // FHandlers is null until this call ends, so filling the list any earlier would find no rows.
    BuildHandlerList();
    // Set although the caller's CursorGuard still stands, so that the list is filled under the
    // normal cursor.
    Context.ui.SetScreenCursor(ScreenCursorShape::Default);
    View.FillProgramList();
}

void TMainSession::ConnectOrDisconnect(const TLoginFields& Fields, TMainView& View)
{
    // The messages processed further down can deliver another click, which is turned away here.
    if (FBusy)
        return;
    FDemoMode = false;
    if (FConnected) {
        ShowDisconnect(View);
        return;
    }
    if (!CheckUserData(Fields))
        return;

    // At work for the whole sequence, also when it ends by an exception.
    const auto busy = FlagForScope(FBusy);
    // A refused connection unlocks the fields below; a successful one leaves them locked until
    // ShowDisconnect.
    View.EnableLoginEdits(false);
    CursorGuard cursor(Context.ui);
    Context.ui.ProcessMessages();
    if (!ConnectCustomer(Fields)) {
        View.EnableLoginEdits(true);
        return;
    }
    View.EnableDemoButton(false);
    View.SetConnectButton(false);
    Context.ui.ProcessMessages();

    ShowProgramList(View);
    Context.ui.ProcessMessages();
    // Runs with FBusy still set, so both connection buttons and ConfirmExit refuse until it
    // returns.
    View.AutoDownload();
}

void TMainSession::DemosOrDisconnect(TMainView& View)
{
    if (FBusy)
        return;
    if (FConnected) {
        ShowDisconnect(View);
        // These two calls undo what a demonstration connection changed; ShowDisconnect does not
        // touch either control.
        View.SetDemoButton(true);
        View.EnableConnectButton(true);
        return;
    }

    // At work for the whole sequence, also when it ends by an exception.
    const auto busy = FlagForScope(FBusy);
    CursorGuard cursor(Context.ui);
    // The view's controls are still unchanged at this point, so a failure has nothing to put back.
    if (!ConnectDemo())
        return;
    View.EnableLoginGroup(false);
    View.SetDemoButton(false);
    ShowProgramList(View);
    View.EnableConnectButton(false);
}

bool TMainSession::ConfirmExit()
{
    if (FBusy)
        return false;
    // Without a connection the exit is granted at once, since || then skips the question.
    return !FConnected ||
           Context.ui.MessageDlg(rsSalirCerrarConexion, MsgType::Confirmation, mbOK | mbCancel) == ModalResult::OK;
}

TProgramDetails TMainSession::ProgramDetails(int Row) const
{
    TProgramDetails details;
    const TItemIni* item = ProgramAt(Row);
    if (!item)
        return details;
    details.Description = item->Descripcion;
    details.HasInfo = !item->UrlMain.empty();
    details.HasChanges = !item->UrlCambios.empty();
    const int count = item->Files.Count();
    if (count == 0)
        return details;
    // The last file gives the name and decides CanDownload, while the size is the sum over all
    // files.
    const TFileItem* last = item->File(count - 1);
    details.FileName = last->FileName;
    details.Version = item->Version;
    details.Date = item->GetFechaText();
    // Summed wide: several large files must not wrap into a negative total.
    for (int i = 0; i < count; ++i)
        details.TotalSize += item->File(i)->Size;
    // A total of 0 means that no size is known, so SizeText is left unset rather than showing 0
    // bytes. Two files of 1,500,000,000 bytes give 3,000,000,000, more than the 32-bit Size of one
    // file could hold.
    if (details.TotalSize != 0)
        details.SizeText = FormatFloatRight(ByteCountMask, static_cast<long double>(details.TotalSize)) + " bytes";
    details.CanDownload = !last->FileName.empty();
    return details;
}
bool TMainSession::CheckUserData(const TLoginFields& Fields)
{
    // value refers into Fields instead of copying, so the table must not outlive this call.
    const struct {
        const std::string& value;
        const char* what;
    } fields[] = {
        {Fields.User, "el nombre de usuario (su correo electrónico)"},
        {Fields.Password, "su clave de acceso"},
        {Fields.Serial, "el número de serie de su programa"},
    };
    // The loop does not stop at the first gap: an empty user and an empty serial bring two boxes
    // in one attempt.
    bool complete = true;
    for (const auto& field : fields) {
        if (field.value.empty()) {
            Context.ui.MessageDlg(FormatText(rsDebeIntroducir, {field.what}), MsgType::Error, mbOK);
            complete = false;
        }
    }
    if (!complete)
        return false;
    // Replaced only once all three fields are filled; LoadDownloadConfig takes the product code
    // from it.
    FSerial = std::make_unique<TSerial>(Fields.Serial);
    return true;
}

bool TMainSession::CheckVersion(bool Demo)
{
    // A customer's update goes into the work folder; the demonstrations ask
    // for a folder.
    return CheckProgramVersion(Context, runUpdate_, Context.Servers.VersionUrl + "/tarvel/tarvel.ini", kProgramVersion,
                               kVersionSection, true, !Demo);
}

bool TMainSession::LoadDownloadConfig(bool Demo)
{
    Context.ui.ProcessMessages();
    // A configuration left by an earlier attempt, for instance one that ended at the login, is
    // used again. Disconnect drops it, so the next connection fetches it anew.
    if (!FServerConfig)
        FServerConfig = FCgi->GetConfig("conf.ini");
    if (!FServerConfig) {
        ShowNoDownloads("0");
        return false;
    }
    // Starts from an empty list, so groups left by an attempt that failed later on do not appear
    // twice.
    FGroupFiles = std::make_unique<TGroupList>();
    if (Demo) {
        FSerial.reset();
        // The values follow the field order of TGroupSource. The empty last one keeps a group file
        // that was not fetched from being reported.
        return LoadGroups({"DEMOS", false, false, "Versiones de demostración", ""});
    }
    // The product code: the serial's first group, empty unless it has four.
    const std::string product = FSerial ? FSerial->Group1 : std::string();
    // The digits end up in the no-downloads message and tell the cases apart: "0" above for no
    // configuration, "1" for no "URL", "2" for a group file not fetched.
    return LoadGroups({product, true, true, "1", "2"});
}

bool TMainSession::LoadGroups(const TGroupSource& Source)
{
    // Section and key names of the configuration are read without regard to case.
    const std::string config = FServerConfig->ReadString(Source.Section, "config", "");
    if (!config.empty()) {
        Context.ui.ProcessMessages();
        const std::unique_ptr<TIniFileRes> list = FCgi->GetConfig(config);
        // A list that is not fetched or not accepted falls through to "URL". Once accepted, its
        // result is final: "URL" is not tried even when none of its groups loads.
        if (list && (!Source.ListNeedsMain || list->SectionExists("main")))
            return LoadProgramFiles(*list);
    }
    const std::string url = FServerConfig->ReadString(Source.Section, "URL", "");
    if (url.empty()) {
        ShowNoDownloads(Source.NoUrl);
        return false;
    }
    Context.ui.ProcessMessages();
    bool loaded = false;
    if (std::unique_ptr<TIniFileRes> group = FCgi->GetConfig(url)) {
        // Read out now because group is moved into the list by the next call.
        const std::string common = Source.WithCommon ? group->ReadString("comun", "fichero", "") : std::string();
        AddGroup(kMainGroupCaption, kMainGroupCaption, std::move(group));
        loaded = true;
        if (!common.empty()) {
            std::unique_ptr<TIniFileRes> other = FCgi->GetConfig(common);
            // A common file that is named but not fetched fails the whole load, although the main
            // group is already in FGroupFiles; the next LoadDownloadConfig starts that list
            // afresh.
            loaded = other != nullptr;
            if (other)
                AddGroup(common, kOtherGroupCaption, std::move(other));
        }
    }
    if (!loaded && !Source.NotFetched.empty())
        ShowNoDownloads(Source.NotFetched);
    return loaded;
}

bool TMainSession::LoadProgramFiles(const TIniFileRes& Ini)
{
    // An exception at one section ends the whole load with false; groups added before it stay in
    // the list until it is replaced or dropped.
    try {
        TStringList sections;
        Ini.GetSectionNames(sections);
        for (const TStringList::Entry& section : sections) {
            const std::string caption = Ini.ReadString(section.Text, "descripcion", "");
            const std::string file = Ini.ReadString(section.Text, "fichero", "");
            std::unique_ptr<TIniFileRes> group = FCgi->GetConfig(file);
            Context.ui.ProcessMessages();
            // A group that is not fetched is passed over, and one group in the list is enough for
            // the load to succeed.
            if (group)
                AddGroup(file, caption, std::move(group));
        }
        return FGroupFiles && FGroupFiles->Count() > 0;
    } catch (const std::exception& e) {
        Context.ui.MessageDlg(std::string("Error en la lectura de la configuración ") + e.what(), MsgType::Error,
                              mbCancel);
        return false;
    }
}

void TMainSession::AddGroup(const std::string& Name, const std::string& Caption, std::unique_ptr<TIniFileRes> Ini)
{
    if (!FGroupFiles)
        FGroupFiles = std::make_unique<TGroupList>();
    FGroupFiles->Add(Name, std::make_unique<TMainFile>(Name, Caption, std::move(Ini)));
}

bool TMainSession::Login(const std::string& Email, const std::string& Password)
{
    try {
        const ServerSettings& servers = Context.Servers;
        // A client of its own, because the login goes to DownloadUrl under another account while
        // FCgi stays set up for the file server.
        TCGIFileIo login(Context, nullptr, TConnectionErrors::Show);
        login.BaseURL = servers.DownloadUrl;
        login.ConfigScript = DownloadCheckScript;
        login.UserName = servers.DownloadUser;
        login.Password = servers.DownloadPassword;
        const std::string reply = login.Query(UrlQuery{{"ACTION", "1"}, {"EMAIL", Email}, {"PASS", Password}},
                                              login.MakeSID(Email + Password));
        std::int32_t customer = 0;
        // The login counts as accepted when the trimmed reply reads as a whole number; the number
        // itself is not kept.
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
    // The configuration is loaded before the login, so a refused login leaves FServerConfig and
    // FGroupFiles filled while FConnected stays false.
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
    // Both flags wait until every step has succeeded, so the early returns above leave the session
    // unconnected.
    FDemoMode = true;
    FConnected = true;
    return true;
}

void TMainSession::Disconnect()
{
    FDemoMode = false;
    FConnected = false;
    // Destroys the programs and their file items, so pointers borrowed from the catalogue, such as
    // those in a TFileList, end here.
    FHandlers.reset();
    FServerConfig.reset();
    FGroupFiles.reset();
}

void TMainSession::BuildHandlerList()
{
    // From here to the final move, ProgramListRows gives no rows and FindProgramRow gives -1.
    FHandlers.reset();
    // Built aside and put in place whole: while the missing digests are asked
    // for, messages are pumped, and no row may meet a half-built catalogue.
    auto handlers = std::make_unique<THandlerList>(Context);
    if (FGroupFiles) {
        for (const TGroupList::Entry& entry : *FGroupFiles) {
            const TMainFile* group = entry.Object.get();
            if (group && group->GroupIni)
                handlers->AddGroup(group->GroupCaption, *group->GroupIni);
        }
    }
    // Removing entries renumbers those behind them, so it is done before the catalogue can be
    // seen.
    handlers->DropUnlistedEntries();
    FHandlers = std::move(handlers);
}

std::vector<std::string> TMainSession::ProgramListRows() const
{
    // Program rows are indented under their group's caption.
    static const std::string programIndent(7, ' ');
    // Each entry gives one row in the same order, so a row number is also an entry index. Leaving
    // an entry out here would put the rows out of step with FindProgramRow.
    std::vector<std::string> rows;
    if (!FHandlers)
        return rows;
    rows.reserve(static_cast<std::size_t>(FHandlers->Count()));
    for (const TCatalogueEntries::Entry& entry : FHandlers->Entries())
        rows.push_back(entry.Object ? programIndent + entry.Object->Titulo : entry.Text);
    return rows;
}

int TMainSession::FindProgramRow(const std::string& PathAndName) const
{
    if (PathAndName.empty() || !FHandlers)
        return -1;
    // Captions are passed over but still counted: after a caption and one program, the second
    // program is row 2.
    for (int i = 0; i < FHandlers->Count(); ++i) {
        const TItemIni* program = FHandlers->Program(i);
        if (!program)
            continue;
        for (int f = 0; f < program->Files.Count(); ++f) {
            const TFileItem* file = program->File(f);
            // The match is exact, letter case included, and the first one wins. Path "a/b" with
            // "c.zip" answers to "a/b/c.zip"; a file with an empty Path answers only to "/" and
            // its name.
            if (file->Path + "/" + file->FileName == PathAndName)
                return i;
        }
    }
    return -1;
}
