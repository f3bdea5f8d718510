// The download button of the main window and the automatic download of the
// FICHERO file after a customer connect.
#include "client/ui/Main.h"

#include "base/LibUtils.h"
#include "base/aplicacion.h"
#include "client/ClientContext.h"
#include "client/DownloadLaunch.h"
#include "client/DownloadRun.h"
#include "client/HandlerIni.h"
#include "client/ui/UDownload.h"
#include "client/ui/UWebDownload.h"
#include "platform/Ui.h"

#include "ui_Main.h"

#include <QCheckBox>
#include <QListWidget>

#include <memory>

void TMainForm::btnDownloadClick()
{
    TItemIni* program = SelectedProgram();
    if (!program)
        return;

    // The window borrows the file items; the program keeps owning them.
    TStringList files;
    for (int i = 0; i < program->Files.Count(); ++i)
        files.AddObject(program->File(i)->Title, program->File(i));

    const TDownloadLaunch launch = PrepareDownload({.Program = program,
                                                    .SerialNumber = Session.SerialNumber(),
                                                    .DemoMode = Session.DemoMode(),
                                                    .ReportHttp = &Session.ReportClient(),
                                                    .RememberedFolder = FDownloadDir,
                                                    .HttpTicked = form_->cbhttp->isChecked()});

    std::unique_ptr<TDownloadFrame> window;
    if (launch.WebWindow)
        window = std::make_unique<TFWebDownload>(Context, this);
    else
        window = std::make_unique<TFDownload>(Context, this);
    TDownloadRun& run = window->DownloadRun();
    run.FUserName = launch.Inputs.UserName;
    window->SetDirectory(launch.Folder.Destination);
    window->SetFiles(&files);
    run.FProgram = launch.Inputs.Program;
    run.FReportHttp = launch.Inputs.ReportHttp;
    run.FSerialNumber = launch.Inputs.SerialNumber;
    window->exec();
    const TDownloadOffer offer = OfferAfterDownload(
        launch, {.Directory = window->GetDirectory(), .Completed = run.GetCompleted(),
                 .LastFileVerified = run.GetLastFileVerified()});
    window.reset();

    if (offer.Question.empty())
        return;
    if (Context.ui.MessageDlg(offer.Question, MsgType::Confirmation, mbYes | mbNo) != ModalResult::Yes)
        return;
    FDownloadDir = offer.FolderToRemember;
    OpenWithAssociation(Context.ui, offer.Path, offer.Parameter);
}

void TMainForm::AutoDownload()
{
    const int row = Session.FindProgramRow(FAutoFile);
    if (row < 0)
        return;
    SelectRow(row);
    btnDownloadClick();
}
