// The program list of the main window: the session's catalogue as rows, and
// the details of the selected program.
#include "client/ui/Main.h"

#include "base/LibUtils.h"
#include "client/HandlerIni.h"
#include "platform/Ui.h"
#include "platform/text/TextCodec.h"
#include "platform/ui/QtText.h"

#include "ui_Main.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolButton>

#include <string>
#include <vector>

namespace {

QString serverText(const std::string& text)
{
    return ToQString(DisplayText(text));
}

} // namespace

void TMainForm::FillProgramList()
{
    CursorGuard cursor(Context.ui);
    const std::vector<std::string> rows = Session.ProgramListRows();

    // Rows already added answer clicks while the rest is added; the busy rule
    // keeps the catalogue alive meanwhile, and should it still be replaced,
    // filling stops rather than show what is gone.
    const THandlerList* filling = Session.Handlers();
    Context.ui.ProcessMessages();
    if (Session.Handlers() != filling)
        return;
    form_->lbProg->clear();
    for (const std::string& row : rows) {
        form_->lbProg->addItem(serverText(row));
        Context.ui.ProcessMessages();
        if (Session.Handlers() != filling)
            return;
    }

    SelectRow(0);
    form_->cbhttp->show();
    if (FUseHttp)
        form_->cbhttp->setChecked(true);
}

void TMainForm::SelectRow(int row)
{
    // The list's signal stands for the user's choice; a row chosen here runs
    // the click once, by itself.
    {
        const QSignalBlocker quiet(form_->lbProg);
        form_->lbProg->setCurrentRow(row);
    }
    lbProgClick();
}

TItemIni* TMainForm::SelectedProgram() const
{
    return Session.ProgramAt(form_->lbProg->currentRow());
}

void TMainForm::lbProgClick()
{
    for (QLineEdit* detail : {form_->ednombrefile, form_->edverfile, form_->edfechafile, form_->edsizefile})
        detail->clear();
    form_->mmConex->clear();

    const TProgramDetails details = Session.ProgramDetails(form_->lbProg->currentRow());
    form_->ednombrefile->setText(serverText(details.FileName));
    form_->edverfile->setText(serverText(details.Version));
    form_->edfechafile->setText(ToQString(details.Date));
    form_->edsizefile->setText(ToQString(details.SizeText));
    form_->mmConex->setPlainText(serverText(details.Description));
    form_->btnDownload->setEnabled(details.CanDownload);
    form_->btmasinfo->setEnabled(details.HasInfo);
    form_->btcambios->setEnabled(details.HasChanges);
}

void TMainForm::btmasinfoClick()
{
    if (const TItemIni* item = SelectedProgram(); item && !item->UrlMain.empty())
        OpenInBrowser(Context.ui, item->UrlMain);
}

void TMainForm::btcambiosClick()
{
    if (const TItemIni* item = SelectedProgram(); item && !item->UrlCambios.empty())
        OpenInBrowser(Context.ui, item->UrlCambios);
}
