#include "client/ui/Main.h"

#include "platform/Protect.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"
#include "platform/ui/QtText.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include <exception>
#include <utility>

TMainForm* MainForm = nullptr;

namespace {

const char* const sectionConfig = "CONFIGURACION";
const char* const sectionData = "DATOSDEF";

} // namespace

TMainForm::TMainForm(ClientContext& context, std::string settingsFile, QWidget* parent)
    : QWidget(parent), Context(context), Session(context, UpdateRunner(context)),
      FSettingsFile(std::move(settingsFile))
{
    SetupControls();
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
    SaveSettings();
    FSettings.reset();
}

std::string TMainForm::DefaultSettingsFile()
{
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
    Session.FCgi.reset();
}

void TMainForm::LoadSettings()
{
    ServerSettings servers;
    if (!FileExists(FSettingsFile)) {
        try {
            TIniFile created(FSettingsFile);
            created.WriteString(sectionConfig, "URLINI", servers.DownloadUrl);
            created.UpdateFile();
        } catch (const std::exception&) {
            // A folder that takes no settings file: the program runs on its defaults.
        }
    }
    FUseHttp = true;
    if (FileExists(FSettingsFile)) {
        FSettings = std::make_unique<TIniFile>(FSettingsFile);
        servers = ReadServerSettings(*FSettings);
        edUsername->setText(ToQString(FSettings->ReadString(sectionData, "USUARIO", "")));
        const std::string stored = FSettings->ReadString(sectionData, "CLAVE", "");
        // A plain value was written by an earlier version; it is kept and
        // stored protected at the next save.
        edPassword->setText(ToQString(IsProtectedText(stored) ? UnprotectText(stored) : stored));
        FUseHttp = FSettings->ReadString(sectionData, "HTTPPROTOCOL", "") == "S";
        FDownloadDir = FSettings->ReadString(sectionConfig, "DIRDOWNLOAD", "");
        const std::string serial = GetParamValue("SN");
        edNumSerie->setText(ToQString(!serial.empty() ? serial : FSettings->ReadString(sectionData, "NUMSERIE", "")));
    }
    Context.Servers = std::move(servers);
    FAutoFile = GetParamValue("FICHERO");
}

void TMainForm::SaveSettings()
{
    if (!FSettings)
        return;
    try {
        FSettings->WriteString(sectionData, "USUARIO", ToStdString(edUsername->text()));
        // Empty when protection is impossible: never in clear.
        FSettings->WriteString(sectionData, "CLAVE", ProtectText(ToStdString(edPassword->text())));
        FSettings->WriteString(sectionData, "NUMSERIE", ToStdString(edNumSerie->text()));
        FSettings->WriteString(sectionConfig, "DIRDOWNLOAD", FDownloadDir);
        FSettings->WriteString(sectionData, "HTTPPROTOCOL", FUseHttp ? "S" : "");
        FSettings->UpdateFile();
    } catch (const std::exception& e) {
        Context.ui.MessageDlg(std::string("No se ha podido guardar la configuración del programa:\r\n") + e.what(),
                              MsgType::Error, mbOK);
    }
}

void TMainForm::SetConnectButton(bool ShowConnect)
{
    btnConect->setText(ShowConnect ? QStringLiteral("&Conectar") : QStringLiteral("&Desconectar"));
    btnConect->setIcon(imglist.value(ShowConnect ? 1 : 0));
}

void TMainForm::cbhttpClick()
{
    FUseHttp = cbhttp->isChecked();
}

void TMainForm::btnSalirClick()
{
    if (Session.FBusy)
        return;
    if (Session.FConnected
        && Context.ui.MessageDlg("Está seguro que desea salir y cerrar la conexión", MsgType::Confirmation,
                                 mbOK | mbCancel)
               != ModalResult::OK)
        return;
    close();
}
