/*
 * Ties the controls of a download window to its run. Clicks, keys and the session's end become
 * inputs, RunActionFor picks an action from the input and the run's phase, and Act carries it out.
 * In the other direction the run writes its cells, status and progress through the setters here.
 * FormCreate has to come first, because the handlers use the control pointers and the run it
 * stores without checking them.
 */
#include "client/ui/DownloadFrame.h"

#include "base/LibUtils.h"
#include "client/ClientContext.h"
#include "client/DownloadControl.h"
#include "platform/SessionStop.h"
#include "platform/ui/ElidedText.h"
#include "platform/ui/QtText.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

namespace {

// In pixels; the status text gets what this panel leaves of the window's width.
constexpr int StatusPanelWidth = 150;

// The headers' texts fill the columns the form gives them, as on the
// platform the forms were drawn for.
class NarrowHeaderStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // Only the header margin is overridden, at 2 pixels a side; other metrics keep the base
        // style's values.
        if (metric == PM_HeaderMargin)
            return 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

TDownloadFrame::TDownloadFrame(ClientContext& context, QWidget* owner) : WorkDialog(owner), Context(context) {}

TDownloadFrame::~TDownloadFrame() = default;

void TDownloadFrame::FormCreate(const TDownloadControls& controls, TDownloadRun& run)
{
    Controls = controls;
    // A borrowed pointer: the frame never deletes the run, so the run must stay alive while the
    // window can still call it.
    FRun = &run;
    // Panel 0 of the status bar holds the progress bar; panel 1 the status text.
    auto* panel = new QWidget(Controls.StatusBar1);
    // The 2 extra pixels match the bar's offset from the top: a bar 16 high placed at y = 2 ends
    // at 18, exactly the panel's height.
    panel->setFixedSize(StatusPanelWidth, Controls.ProgressBar1->height() + 2);
    Controls.ProgressBar1->setParent(panel);
    Controls.ProgressBar1->move(1, 2);
    Controls.ProgressBar1->setRange(0, 100);
    Controls.ProgressBar1->setValue(0);
    Controls.StatusBar1->addPermanentWidget(panel);
    FStatusPanel = new QLabel(Controls.StatusBar1);
    FStatusPanel->setObjectName("StatusPanel1");
    // Status texts holding "<" or "&" are shown literally instead of being read as rich text.
    FStatusPanel->setTextFormat(Qt::PlainText);
    // Taken from the window's width at this moment, so the form must already have its size: 600
    // wide leaves 600 - 150 - 6 = 444 pixels.
    FStatusPanel->setFixedSize(width() - StatusPanelWidth - 6, Controls.ProgressBar1->height());
    Controls.StatusBar1->addPermanentWidget(FStatusPanel);

    // Both images must be loaded before SetStartButton below picks one of them.
    imglist[0] = style()->standardIcon(QStyle::SP_MediaStop);
    imglist[1] = style()->standardIcon(QStyle::SP_MediaPlay);
    Controls.sbdir->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    SetStartButton(true);

    // The grid only displays; its text stays as readable as when enabled.
    QPalette palette = Controls.sgFiles->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = static_cast<QPalette::ColorRole>(role);
        palette.setColor(QPalette::Disabled, r, palette.color(QPalette::Active, r));
    }
    Controls.sgFiles->setPalette(palette);
    Controls.sgFiles->verticalHeader()->setMinimumSectionSize(16);
    Controls.sgFiles->verticalHeader()->setDefaultSectionSize(16);
    // A title longer than its column keeps both ends readable: the file's
    // name is at its end. The whole title is the cell's tooltip.
    Controls.sgFiles->setTextElideMode(Qt::ElideMiddle);
    auto* headerStyle = new NarrowHeaderStyle;
    // setStyle does not take ownership; with the header as its parent, the style is deleted
    // together with the header.
    headerStyle->setParent(Controls.sgFiles->horizontalHeader());
    Controls.sgFiles->horizontalHeader()->setStyle(headerStyle);

    connect(Controls.btnIniStop, &QToolButton::clicked, this, [this] { BitBtnCancelarClick(); });
    connect(Controls.sbdir, &QToolButton::clicked, this, [this] { edDirectoryDblClick(); });
    Controls.edDirectory->installEventFilter(this);
    Controls.edDirectory->setFocus();
    // Comes last because it makes the run write through this view, which needs the controls and
    // the status label in place.
    FillGrid();
}

// NOLINTNEXTLINE(readability-make-member-function-const): changes what the frame shows
void TDownloadFrame::SetDirectory(const std::string& folder)
{
    Controls.edDirectory->setText(ToQString(folder));
}

std::string TDownloadFrame::GetDirectory() const
{
    return ToStdString(Controls.edDirectory->text());
}

void TDownloadFrame::FillGrid()
{
    const int count = static_cast<int>(FRun->Files().size());
    QTableWidget* grid = Controls.sgFiles;
    grid->setColumnCount(4);
    grid->setHorizontalHeaderLabels({"Fichero", "Tamaño (bytes)", "Descargado", "Verificado"});
    const int widths[] = {175, 80, 80, 70};
    for (int column = 0; column < 4; ++column)
        grid->setColumnWidth(column, widths[column]);

    // The items are made once here; afterwards only their texts change.
    grid->setRowCount(std::max(count, 1));
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column < 4; ++column)
            grid->setItem(row, column, new QTableWidgetItem);
    // The items must exist by now: SetCell drops a text whose cell has no item, so an earlier call
    // would leave the grid blank.
    FRun->ShowFiles();
}

void TDownloadFrame::SetCell(int row, int column, const std::string& text)
{
    // Null for a row or column outside the grid as well, so such a write is ignored.
    QTableWidgetItem* cell = Controls.sgFiles->item(row, column);
    if (!cell)
        return;
    cell->setText(ToQString(text));
    // A title elided in its column is whole in the tooltip.
    if (column == 0)
        cell->setToolTip(cell->text());
}

void TDownloadFrame::SelectRow(int row)
{
    Controls.sgFiles->selectRow(row);
    if (QTableWidgetItem* cell = Controls.sgFiles->item(row, 0))
        Controls.sgFiles->scrollToItem(cell);
}

// The argument is the run's state, while the button shows what a click does next: idle offers the
// start with image 1, a run under way offers the cancel with image 0.
void TDownloadFrame::SetStartButton(bool idle)
{
    Controls.btnIniStop->setText(idle ? "&Iniciar" : "&Cancelar");
    Controls.btnIniStop->setIcon(imglist[idle ? 1 : 0]);
}

std::string TDownloadFrame::StatusText() const
{
    // Empty until FormCreate has made the label.
    return FStatusPanel ? ToStdString(ElidedLabelText(*FStatusPanel)) : std::string();
}

void TDownloadFrame::SetStatusText(const std::string& text)
{
    SetElidedText(*FStatusPanel, ToQString(text), Qt::ElideRight);
}

void TDownloadFrame::SetProgressMax(int maximum)
{
    // The minimum stays at the 0 set in FormCreate, so a maximum of 0 makes Qt show a busy
    // indicator instead of a percentage.
    Controls.ProgressBar1->setMaximum(maximum);
}

void TDownloadFrame::SetProgress(int position)
{
    // Qt ignores a value outside the range, so the maximum has to be set before positions that go
    // beyond the old one.
    Controls.ProgressBar1->setValue(position);
}

void TDownloadFrame::BitBtnCancelarClick()
{
    // One button serves for both start and stop; the run's phase tells which of them a click
    // means.
    Act(RunActionFor(RunPhaseOf(*FRun), TRunInput::StartStop));
}

void TDownloadFrame::Act(TRunAction action)
{
    switch (action) {
    case TRunAction::None:
        return;
    case TRunAction::Start:
        // A folder that is turned down ends the action before any run begins, and the window stays
        // open for another choice.
        if (!FRun->CheckDirectory())
            return;
        {
            // The inner block destroys this scope before close() is called, as the window cannot
            // close during a run. It also ends the scope if DownloadAll throws.
            RunScope run(*this);
            FRun->DownloadAll();
        }
        // Reached whether or not the files were completed; the outcome is read from the run
        // afterwards.
        close();
        return;
    case TRunAction::AskCancel:
        // Declining the question leaves the window open.
        if (FRun->ConfirmCancel())
            close();
        return;
    case TRunAction::Cancel:
        // There is no close() here: the run is still on the stack, and the Start case that called
        // it closes the window once DownloadAll returns.
        FRun->CancelRun();
        return;
    case TRunAction::Close:
        close();
        return;
    }
}

bool TDownloadFrame::FormCloseQuery()
{
    // The stop request is read at each query, so a session that ends after the window opened still
    // counts.
    return FRun->CloseQuery(SessionStopRequested());
}

void TDownloadFrame::EndSession()
{
    // The run's end closes the window, as after the cancel button.
    Act(RunActionFor(RunPhaseOf(*FRun), TRunInput::SessionEnd));
}

void TDownloadFrame::edDirectoryDblClick()
{
    // Passed in with the current text and used only when the dialog returns true; otherwise the
    // edit keeps what it had.
    std::string folder = GetDirectory();
    if (BrowseForDirectory(Context.ui, folder, this, "Seleccione el directorio donde se descargarán los ficheros"))
        SetDirectory(folder);
}

bool TDownloadFrame::FormKeyPress(int key)
{
    const bool escape = key == Qt::Key_Escape;
    // Return on the main keyboard and Enter on the keypad count as the same input.
    if (!escape && key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    Act(RunActionFor(RunPhaseOf(*FRun), escape ? TRunInput::Escape : TRunInput::Enter));
    // Handled even when the table answers None, so the edit does not go on to process the key
    // itself.
    return true;
}

bool TDownloadFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Controls.edDirectory) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            edDirectoryDblClick();
            // Stops the event here, so the edit does not also select the word under the double
            // click.
            return true;
        }
        // The window sees Esc and Enter before the edit does.
        if (event->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent*>(event)->key()))
            return true;
    }
    return WorkDialog::eventFilter(watched, event);
}
