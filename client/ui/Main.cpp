/*
 * Links the main form to its settings file and its session. Construction loads the file into the
 * edits and the shared context, then sets up the session's clients from those values. Destruction
 * frees the file server client first and then writes the edits back to the same open file.
 */
#include "client/ui/Main.h"

#include "client/UserSettings.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"
#include "platform/ui/QtText.h"

#include "ui_Main.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include <exception>
#include <utility>

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(ClientContext& context, std::string settingsFile, QWidget* parent)
    : QWidget(parent), form_(std::make_unique<Forms::Ui_MainForm>()), Context(context),
      Session(context, UpdateRunner(context)), FSettingsFile(std::move(settingsFile))
{
    // Comes first because FormCreate loads the settings into the form's edits.
    SetupControls();
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
    SaveSettings();
    // Released last, since SaveSettings writes through it.
    FSettings.reset();
}

std::string TMainForm::DefaultSettingsFile()
{
    // Joined without a separator, so ProgramDir has to end with one.
    return ProgramDir() + "nxinicio.ini";
}

void TMainForm::FormCreate()
{
    LoadSettings();
    // The file server and its account are settings, known only now.
    Session.SetupServerClients();
    setWindowTitle(windowTitle() + " " + ToQString(GetProgramVersionText()));
}

void TMainForm::FormDestroy()
{
    Session.FreeFileServerClient();
}

void TMainForm::LoadSettings()
{
    ServerSettings servers;
    // Stands only when no settings file could be opened; otherwise the file's value replaces it,
    // and a missing key there means false.
    FUseHttp = true;
    FSettings = OpenSettingsFile(FSettingsFile);
    if (FSettings) {
        servers = ReadServerSettings(*FSettings);
        const TUserSettings user = ReadUserSettings(*FSettings);
        form_->edUsername->setText(ToQString(user.UserName));
        form_->edPassword->setText(ToQString(user.Password));
        FUseHttp = user.UseHttp;
        FDownloadDir = user.DownloadDir;
        const std::string serial = GetParamValue("SN");
        // A serial given as a parameter wins over the stored one and, being in the edit, is also
        // what SaveSettings later writes.
        form_->edNumSerie->setText(ToQString(!serial.empty() ? serial : user.SerialNumber));
    }
    // Assigned with or without a file; without one the context gets the default servers.
    Context.Servers = std::move(servers);
    FAutoFile = GetParamValue("FICHERO");
}

void TMainForm::SaveSettings()
{
    if (!FSettings)
        return;
    // This runs in the destructor, where an escaping exception would terminate the program.
    try {
        // The values follow the field order of TUserSettings; two swapped strings would still
        // compile and be saved under each other's keys.
        WriteUserSettings(*FSettings, {ToStdString(form_->edUsername->text()), ToStdString(form_->edPassword->text()),
                                       ToStdString(form_->edNumSerie->text()), FUseHttp, FDownloadDir});
        FSettings->UpdateFile();
    } catch (const std::exception& e) {
        Context.ui.MessageDlg(std::string("No se ha podido guardar la configuración del programa:\r\n") + e.what(),
                              MsgType::Error, mbOK);
    }
}

void TMainForm::SetConnectButton(bool ShowConnect)
{
    form_->btnConect->setText(ShowConnect ? QStringLiteral("&Conectar") : QStringLiteral("&Desconectar"));
    form_->btnConect->setIcon(imglist.value(ShowConnect ? 1 : 0));
}

void TMainForm::cbhttpClick()
{
    FUseHttp = form_->cbhttp->isChecked();
}

void TMainForm::btnSalirClick()
{
    if (Session.ConfirmExit())
        close();
}
