// The download button of the main window, the automatic download of the
// FICHERO file after a customer connect, and the network mounts that decide
// the default download folder.
#include "client/ui/Main.h"

#include "base/LibUtils.h"
#include "base/aplicacion.h"
#include "client/ClientContext.h"
#include "client/DownloadFolder.h"
#include "client/DownloadRun.h"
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

#include <memory>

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
    const TFileList files = program->FileList();

    const TDownloadFolder folder = DownloadDestination(FDownloadDir);

    const TDownloadInputs inputs{program, program->CodigoN, &Session.HTTP,
                                 Session.FDemoMode ? std::string() : ToStdString(edNumSerie->text())};
    std::unique_ptr<TDownloadFrame> window;
    if (UsesWebDownload(files, cbhttp->isChecked()))
        window = std::make_unique<TFWebDownload>(Context, inputs, files, this);
    else
        window = std::make_unique<TFDownload>(Context, inputs, files, this);
    window->SetDirectory(folder.Destination);
    window->exec();
    const std::string path =
        FileToOffer(files, window->GetDirectory(), window->GetCompleted(), window->GetLastFileVerified());
    window.reset();

    if (path.empty())
        return;
    const TFileItem* last = files.back();
    const std::string question = "La descarga del fichero " + DisplayText(last->FileName) +
                                 " se ha realizado con éxito\r\n" +
                                 "¿ Desea abrir este archivo ahora mismo ?" + "\r\n";
    if (Context.ui.MessageDlg(question, MsgType::Confirmation, mbYes | mbNo) != ModalResult::Yes)
        return;
    const std::string parameter = LaunchParameter(last->FileName, folder.LaunchBase);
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
