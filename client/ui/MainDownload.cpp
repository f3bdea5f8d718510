// The download button of the main window, the automatic download of the
// FICHERO file after a customer connect, and the network mounts that decide
// the default download folder.
#include "client/ui/Main.h"

#include "base/LibUtils.h"
#include "base/aplicacion.h"
#include "client/HandlerIni.h"
#include "client/ui/UDownload.h"
#include "client/ui/UWebDownload.h"
#include "platform/NetworkMounts.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"
#include "platform/Ui.h"
#include "platform/ui/QtText.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// The full path of an existing folder as the system reports it; entering it
// makes it the process's current folder.
bool EnterFolder(const std::string& folder, std::string& fullPath)
{
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error)
        return false;
    fullPath = std::filesystem::current_path(error).string();
    return !error;
}

// The launch parameter of a downloaded installer: the full path of the
// launch base's parent folder. The current folder is left as it was.
std::string LaunchParameter(const std::string& launchBase)
{
    std::error_code error;
    const std::filesystem::path before = std::filesystem::current_path(error);
    std::string parent;
    if (!EnterFolder(IncludeBackslash(launchBase) + "..", parent))
        parent = before.string();
    std::filesystem::current_path(before, error);
    return parent;
}

bool UnderFolder(const std::string& path, const std::string& folder)
{
    const std::string base = IncludeBackslash(folder);
    return path == folder || path.starts_with(base);
}

std::string TempFolder()
{
    for (const char* name : {"TEMP", "TMPDIR"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return {};
}

} // namespace

int TMainForm::GetNetworkDrives(TStringList& List)
{
    List.Clear();
    for (const NetworkMount& mount : NetworkMounts())
        List.AddObject(mount.MountPoint + ": " + mount.Source, nullptr);
    return List.Count();
}

void TMainForm::btnDownloadClick()
{
    TItemIni* program = SelectedProgram();
    if (!program)
        return;

    // The window borrows the file items; the program keeps owning them.
    TStringList files;
    for (int i = 0; i < program->Files.Count(); ++i)
        files.AddObject(program->File(i)->Title, program->File(i));

    std::string launchBase;
    std::string destination = GetParamValue("DIR");
    if (!destination.empty()) {
        launchBase = destination;
    } else if (!FDownloadDir.empty()) {
        destination = FDownloadDir;
    } else {
        destination = IncludeBackslash(ProgramDir()) + "../DESCARGAS";
        launchBase = destination;
        // The folder beside the program only when the program runs from a network mount.
        bool onNetwork = false;
        for (const NetworkMount& mount : NetworkMounts())
            onNetwork = onNetwork || UnderFolder(ProgramDir(), mount.MountPoint);
        if (!onNetwork)
            destination.clear();
    }
    if (destination.empty())
        destination = TempFolder();
    destination = IncludeBackslash(destination);
    if (DirectoryExists(destination)) {
        std::string fullPath;
        if (EnterFolder(destination, fullPath))
            destination = fullPath;
    }

    bool useHttp = cbhttp->isChecked();
    for (int i = 0; i < files.Count() && !useHttp; ++i) {
        const auto* item = static_cast<const TFileItem*>(files.Objects(i));
        useHttp = !item->FileName.empty() && item->IsHttp();
    }

    std::unique_ptr<TDownloadFrame> window;
    if (useHttp)
        window = std::make_unique<TFWebDownload>(Context, this);
    else
        window = std::make_unique<TFDownload>(Context, this);
    window->FUserName = program->CodigoN;
    window->SetDirectory(destination);
    window->SetFiles(&files);
    window->FProgram = program;
    window->FReportHttp = &Session.HTTP;
    window->FSerialNumber = Session.FDemoMode ? std::string() : ToStdString(edNumSerie->text());
    window->exec();
    const std::string folder = window->GetDirectory();
    const bool completed = window->GetCompleted();
    const bool lastVerified = window->GetLastFileVerified();
    window.reset();

    // Only a last file that verified in this very run is offered.
    if (!completed || !lastVerified || files.Empty())
        return;
    const auto* last = static_cast<const TFileItem*>(files.Objects(files.Count() - 1));
    const std::string path = IncludeBackslash(folder) + DisplayText(last->FileName);
    if (!FileExists(path))
        return;
    const std::string question = "La descarga del fichero " + DisplayText(last->FileName) +
                                 " se ha realizado con éxito\r\n" +
                                 "¿ Desea abrir este archivo ahora mismo ?" + "\r\n";
    if (Context.ui.MessageDlg(question, MsgType::Confirmation, mbYes | mbNo) != ModalResult::Yes)
        return;
    std::string parameter;
    if (LowerCase(last->FileName).find(".exe") != std::string::npos && !launchBase.empty())
        parameter = LaunchParameter(launchBase);
    FDownloadDir = ExtractFilePath(path);
    OpenWithAssociation(Context.ui, path, parameter);
}

void TMainForm::AutoDownload()
{
    const int row = Session.FindProgramRow(FAutoFile);
    if (row < 0)
        return;
    lbProg->setCurrentRow(row);
    lbProgClick();
    btnDownloadClick();
}
