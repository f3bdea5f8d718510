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
#include "platform/ui/QtText.h"

#include "ui_Main.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

#include <memory>

void TMainForm::btnDownloadClick()
{
    TItemIni* program = SelectedProgram();
    if (!program)
        return;

    // The window borrows the file items; the program keeps owning them.
    const TFileList files = program->FileList();

    // The launch is settled before a window exists: it picks the window's kind, its inputs and its
    // starting folder, and is used again after the download for the offer.
    const TDownloadLaunch launch = PrepareDownload({.Program = program,
                                                    .SerialNumber = ToStdString(form_->edNumSerie->text()),
                                                    .DemoMode = Session.DemoMode(),
                                                    .ReportHttp = &Session.ReportClient(),
                                                    .RememberedFolder = FDownloadDir,
                                                    .HttpTicked = form_->cbhttp->isChecked()});

    // Both kinds of window share the TDownloadFrame base, so the steps after the choice are the
    // same for FTP and HTTP.
    std::unique_ptr<TDownloadFrame> window;
    if (launch.WebWindow)
        window = std::make_unique<TFWebDownload>(Context, launch.Inputs, files, this);
    else
        window = std::make_unique<TFDownload>(Context, launch.Inputs, files, this);
    // The folder must be set first, because exec returns only once the window has closed.
    window->SetDirectory(launch.Folder.Destination);
    window->exec();
    // The folder and the results are read from the window, so this must come before the reset that
    // destroys it.
    const TDownloadOffer offer = OfferAfterDownload(launch, {.Directory = window->GetDirectory(),
                                                             .Completed = window->GetCompleted(),
                                                             .LastFileVerified = window->GetLastFileVerified()});
    window.reset();

    if (offer.Question.empty())
        return;
    if (Context.ui.MessageDlg(offer.Question, MsgType::Confirmation, mbYes | mbNo) != ModalResult::Yes)
        return;
    // Remembered only after a Yes; a No keeps the earlier folder. The next download passes it to
    // PrepareDownload as RememberedFolder.
    FDownloadDir = offer.FolderToRemember;
    OpenWithAssociation(Context.ui, offer.Path, OfferParameter(launch));
}

void TMainForm::AutoDownload()
{
    const int row = Session.FindProgramRow(FAutoFile);
    if (row < 0)
        return;
    // The row must be selected first, since btnDownloadClick takes its program from the list: with
    // row 3, SelectedProgram returns ProgramAt(3).
    SelectRow(row);
    btnDownloadClick();
}
