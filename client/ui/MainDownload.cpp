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

#include "ui_Main.h"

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
    TStringList files;
    for (int i = 0; i < program->Files.Count(); ++i)
        files.AddObject(program->File(i)->Title, program->File(i));

    const TDownloadFolder folder = DownloadDestination(FDownloadDir);

    std::unique_ptr<TDownloadFrame> window;
    if (UsesWebDownload(files, form_->cbhttp->isChecked()))
        window = std::make_unique<TFWebDownload>(Context, this);
    else
        window = std::make_unique<TFDownload>(Context, this);
    TDownloadRun& run = window->DownloadRun();
    run.FUserName = program->CodigoN;
    window->SetDirectory(folder.Destination);
    window->SetFiles(&files);
    run.FProgram = program;
    run.FReportHttp = &Session.ReportClient();
    run.FSerialNumber = Session.DemoMode() ? std::string() : ToStdString(form_->edNumSerie->text());
    window->exec();
    const std::string path = FileToOffer(files, window->GetDirectory(), run.GetCompleted(), run.GetLastFileVerified());
    window.reset();

    if (path.empty())
        return;
    const auto* last = static_cast<const TFileItem*>(files.Objects(files.Count() - 1));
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
    SelectRow(row);
    btnDownloadClick();
}
