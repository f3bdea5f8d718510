// The program list of the main window: the catalogue built from the loaded
// download groups, its rows, and the details of the selected program.
#include "client/ui/Main.h"

#include "base/LibUtils.h"
#include "base/cadenas.h"
#include "client/HandlerIni.h"
#include "platform/TextCodec.h"
#include "platform/Ui.h"
#include "platform/ui/QtText.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolButton>

#include <cstdint>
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
    const THandlerList* filling = Session.FHandlers.get();
    Context.ui.ProcessMessages();
    if (Session.FHandlers.get() != filling)
        return;
    lbProg->clear();
    for (const std::string& row : rows) {
        lbProg->addItem(serverText(row));
        Context.ui.ProcessMessages();
        if (Session.FHandlers.get() != filling)
            return;
    }

    SelectRow(0);
    cbhttp->show();
    if (FUseHttp)
        cbhttp->setChecked(true);
}

void TMainForm::SelectRow(int row)
{
    // The list's signal stands for the user's choice; a row chosen here runs
    // the click once, by itself.
    {
        const QSignalBlocker quiet(lbProg);
        lbProg->setCurrentRow(row);
    }
    lbProgClick();
}

TItemIni* TMainForm::SelectedProgram() const
{
    return Session.FHandlers ? Session.FHandlers->Program(lbProg->currentRow()) : nullptr;
}

void TMainForm::lbProgClick()
{
    ednombrefile->clear();
    edverfile->clear();
    edfechafile->clear();
    edsizefile->clear();
    mmConex->clear();

    bool canDownload = false;
    bool hasInfo = false;
    bool hasChanges = false;
    if (const TItemIni* item = SelectedProgram()) {
        mmConex->setPlainText(serverText(item->Descripcion));
        hasInfo = !item->UrlMain.empty();
        hasChanges = !item->UrlCambios.empty();
        const int count = item->Files.Count();
        if (count > 0) {
            const TFileItem* last = item->File(count - 1);
            ednombrefile->setText(serverText(last->FileName));
            edverfile->setText(serverText(item->Version));
            edfechafile->setText(ToQString(item->GetFechaText()));
            // Summed wide: several large files must not wrap into a negative total.
            std::int64_t total = 0;
            for (int i = 0; i < count; ++i)
                total += item->File(i)->Size;
            if (total != 0)
                edsizefile->setText(ToQString(FormatFloatRight("###,###,###", static_cast<long double>(total)) + " bytes"));
            canDownload = !last->FileName.empty();
        }
    }
    btnDownload->setEnabled(canDownload);
    btmasinfo->setEnabled(hasInfo);
    btcambios->setEnabled(hasChanges);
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
