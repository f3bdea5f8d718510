#include "client/ui/DownloadFrame.h"

#include "base/LibUtils.h"
#include "base/aplicacion.h"
#include "base/cadenas.h"
#include "client/DownloadReports.h"
#include "client/DownloadTexts.h"
#include "client/HandlerIni.h"
#include "client/ServerSettings.h"
#include "platform/HttpClient.h"
#include "platform/Md5.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"
#include "platform/Ui.h"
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
#include <climits>

namespace {

constexpr const char* SizeMask = "###,###,###";
constexpr int StatusPanelWidth = 150;
// Counts arrive up to twenty times a second; painting them ten times is enough.
constexpr auto RepaintInterval = std::chrono::milliseconds(100);

// A name the server gives for a local file may not name the folder itself,
// its parent, or anything outside it.
bool IsSafeLocalName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The headers' texts fill the columns the form gives them, as on the
// platform the forms were drawn for.
class NarrowHeaderStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_HeaderMargin)
            return 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

TDownloadFrame::TDownloadFrame(ClientContext& context, QWidget* owner) : WorkDialog(owner), Context(context) {}

TDownloadFrame::~TDownloadFrame() = default;

void TDownloadFrame::FormCreate(const TDownloadControls& controls)
{
    ui = controls;

    const ServerSettings& settings = Context.Servers;
    for (int i = 0; i < FtpAccountCount; ++i) {
        FAccounts.Add(settings.FtpUsers[static_cast<std::size_t>(i)]);
        FPasswords.Add(settings.FtpPasswords[static_cast<std::size_t>(i)]);
    }

    // Panel 0 of the status bar holds the progress bar; panel 1 the status text.
    auto* panel = new QWidget(ui.StatusBar1);
    panel->setFixedSize(StatusPanelWidth, ui.ProgressBar1->height() + 2);
    ui.ProgressBar1->setParent(panel);
    ui.ProgressBar1->move(1, 2);
    ui.ProgressBar1->setRange(0, 100);
    ui.ProgressBar1->setValue(0);
    ui.StatusBar1->addPermanentWidget(panel);
    FStatusPanel = new QLabel(ui.StatusBar1);
    FStatusPanel->setObjectName("StatusPanel1");
    FStatusPanel->setTextFormat(Qt::PlainText);
    FStatusPanel->setFixedSize(width() - StatusPanelWidth - 6, ui.ProgressBar1->height());
    ui.StatusBar1->addPermanentWidget(FStatusPanel);

    imglist[0] = style()->standardIcon(QStyle::SP_MediaStop);
    imglist[1] = style()->standardIcon(QStyle::SP_MediaPlay);
    ui.sbdir->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    SetStartButton(true);

    // The grid only displays; its text stays as readable as when enabled.
    QPalette palette = ui.sgFiles->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = static_cast<QPalette::ColorRole>(role);
        palette.setColor(QPalette::Disabled, r, palette.color(QPalette::Active, r));
    }
    ui.sgFiles->setPalette(palette);
    ui.sgFiles->verticalHeader()->setMinimumSectionSize(16);
    ui.sgFiles->verticalHeader()->setDefaultSectionSize(16);
    // A title longer than its column keeps both ends readable: the file's
    // name is at its end. The whole title is the cell's tooltip.
    ui.sgFiles->setTextElideMode(Qt::ElideMiddle);
    auto* headerStyle = new NarrowHeaderStyle;
    headerStyle->setParent(ui.sgFiles->horizontalHeader());
    ui.sgFiles->horizontalHeader()->setStyle(headerStyle);

    connect(ui.btnIniStop, &QToolButton::clicked, this, [this] { BitBtnCancelarClick(); });
    connect(ui.sbdir, &QToolButton::clicked, this, [this] { edDirectoryDblClick(); });
    ui.edDirectory->installEventFilter(this);
    ui.edDirectory->setFocus();

    FCurrent = -1;
    FUserName.clear();
}

void TDownloadFrame::SetDirectory(const std::string& folder)
{
    ui.edDirectory->setText(ToQString(folder));
}

std::string TDownloadFrame::GetDirectory() const
{
    return ToStdString(ui.edDirectory->text());
}

void TDownloadFrame::SetFiles(TStringList* files)
{
    FFiles = files;
    const int count = files ? files->Count() : 0;
    FVerified.assign(static_cast<std::size_t>(count), false);

    QTableWidget* grid = ui.sgFiles;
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
    for (int row = 0; row < count; ++row) {
        const auto* item = static_cast<const TFileItem*>(files->Objects(row));
        SetCell(row, 0, FormatText("%s (%s)", {DisplayText(item->Title), DisplayText(item->FileName)}));
        grid->item(row, 0)->setToolTip(grid->item(row, 0)->text());
        SetCell(row, 1, "  " + FormatFloatRight(SizeMask, item->Size));
        SetCell(row, 2, "  " + FormatFloatRight(SizeMask, 0));
        SetCell(row, 3, "");
    }
}

bool TDownloadFrame::GetLastFileVerified() const
{
    return !FVerified.empty() && FVerified.back();
}

void TDownloadFrame::SetCell(int row, int column, const std::string& text)
{
    if (QTableWidgetItem* cell = ui.sgFiles->item(row, column))
        cell->setText(ToQString(text));
}

void TDownloadFrame::SetStartButton(bool idle)
{
    ui.btnIniStop->setText(idle ? "&Iniciar" : "&Cancelar");
    ui.btnIniStop->setIcon(imglist[idle ? 1 : 0]);
}

std::string TDownloadFrame::StatusText() const
{
    return FStatusPanel ? ToStdString(ElidedLabelText(*FStatusPanel)) : std::string();
}

void TDownloadFrame::SetStatusText(const std::string& text)
{
    SetElidedText(*FStatusPanel, ToQString(text), Qt::ElideRight);
}

void TDownloadFrame::BitBtnCancelarClick()
{
    if (FTag == 0) {
        if (!DirectoryExists(GetDirectory())) {
            Context.ui.MessageDlg(rsDirectorioNoExiste, MsgType::Error, mbCancel);
            return;
        }
        SetStartButton(false);
        FTag = 1;
        FCancelled = false;
        {
            RunScope run(*this);
            DownloadAll();
        }
        close();
        return;
    }
    if (FCancelled || Context.ui.MessageDlg(rsSalirCerrarConexion, MsgType::Confirmation, mbOK | mbCancel) !=
                          ModalResult::OK)
        return;
    CancelRun();
    close();
}

void TDownloadFrame::CancelRun()
{
    SetStartButton(true);
    FCancelled = true;
    StopTransfer();
}

void TDownloadFrame::edDirectoryDblClick()
{
    std::string folder = GetDirectory();
    if (BrowseForDirectory(Context.ui, folder, this, "Seleccione el directorio donde se descargarán los ficheros"))
        SetDirectory(folder);
}

bool TDownloadFrame::FormKeyPress(int key)
{
    const bool escape = key == Qt::Key_Escape;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!escape && !enter)
        return false;
    if (FTag == 0) {
        if (escape)
            close();
        else
            BitBtnCancelarClick();
    } else if (escape) {
        BitBtnCancelarClick();
    }
    return true;
}

void TDownloadFrame::DownloadAll()
{
    const int count = FFiles ? FFiles->Count() : 0;
    int i = 0;
    ModalResult answer = ModalResult::None;
    while (i < count) {
        FCurrent = i;
        answer = ModalResult::None;
        const bool done = DownloadFile(static_cast<TFileItem*>(FFiles->Objects(i)));
        if (done) {
            if (!FCancelled)
                ++i;
        } else if (!FCancelled) {
            const auto* item = static_cast<const TFileItem*>(FFiles->Objects(i));
            answer = Context.ui.MessageDlg(FormatText(rsErrorDescargaFichero, {DisplayText(item->FileName)}),
                                        MsgType::Confirmation, mbAbort | mbRetry | mbIgnore);
            if (answer == ModalResult::Ignore)
                ++i;
            else if (answer != ModalResult::Retry)
                answer = ModalResult::Abort; // a box closed without a choice stops the run
        }
        if (FCancelled || answer == ModalResult::Abort)
            break;
    }
    FCompleted = !FCancelled && answer != ModalResult::Abort;
}

void TDownloadFrame::VerifyFile(const std::string& path, TFileItem* item, std::string& resultText)
{
    resultText = "Error";
    if (item->Size > 0 && GetFileSize64(path) != item->Size) {
        resultText = "Error, descarga incompleta";
        return;
    }
    if (item->MD5.empty()) {
        resultText = "OK";
        return;
    }
    SetStatusText("Verificando firma digital del fichero, un momento ...");
    Context.ui.ProcessMessages();
    std::string digest;
    try {
        digest = Md5File(path);
    } catch (const std::exception&) {
        digest.clear(); // an unreadable file cannot match
    }
    // Catalogues write digests in either case.
    resultText = !digest.empty() && SameText(digest, item->MD5) ? "OK" : "Error, MD5 fallido";
    SetStatusText("");
}

std::string TDownloadFrame::VerifyTransfer(const std::string& path, TFileItem* item, bool transferred)
{
    if (!transferred || !FileExists(path))
        return "Error, descarga incompleta";
    std::string resultText;
    VerifyFile(path, item, resultText);
    return resultText;
}

bool TDownloadFrame::AccountMissing() const
{
    return !FProgram || FProgram->Codigo < 0 || FProgram->Codigo >= FAccounts.Count();
}

std::string TDownloadFrame::Destination(const TFileItem& item)
{
    const std::string name = DisplayText(item.FileName);
    if (!IsSafeLocalName(name)) {
        Context.ui.MessageDlg(FormatText("El nombre del fichero en el servidor no es válido: \"%s\"", {name}),
                           MsgType::Error, mbOK);
        return {};
    }
    return IncludeBackslash(GetDirectory()) + name;
}

bool TDownloadFrame::EndsBeforeTransfer(const std::string& dest, TFileItem* item)
{
    if (FileExists(dest) && !item->MD5.empty()) {
        std::string resultText;
        VerifyFile(dest, item, resultText);
        if (resultText == "OK") {
            MarkRow(*item, true);
            return true;
        }
    }
    if (FCancelled) {
        MarkRow(*item, false);
        return true;
    }
    return false;
}

void TDownloadFrame::SelectCurrentRow()
{
    ui.sgFiles->selectRow(FCurrent);
    if (QTableWidgetItem* cell = ui.sgFiles->item(FCurrent, 0))
        ui.sgFiles->scrollToItem(cell);
}

void TDownloadFrame::SetVerified(bool verified)
{
    if (FCurrent >= 0 && FCurrent < static_cast<int>(FVerified.size()))
        FVerified[static_cast<std::size_t>(FCurrent)] = verified;
}

void TDownloadFrame::MarkRow(const TFileItem& item, bool verified)
{
    SetVerified(verified);
    if (verified) {
        SetCell(FCurrent, 2, FormatFloatRight(SizeMask, item.Size));
        SetCell(FCurrent, 3, "CORRECTO");
    } else {
        SetCell(FCurrent, 3, "ERROR");
    }
}

void TDownloadFrame::RegisterDownloadStart(TFileItem* item, std::string& code)
{
    code.clear();
    if (!FReportHttp)
        return;
    const TReportClock clock = ReportClockNow();
    TStartReport report{FSerialNumber, clock.Date,     clock.Time,   ReportHost(),
                        item->Path,    item->FileName, ReportVersion(FProgram ? FProgram->Version : "")};
    try {
        code = Trim(SendDownloadReport(Context, *FReportHttp, StartReportQuery(Context.Servers, report)));
    } catch (const std::exception&) {
        code.clear(); // reports never stop a download
    }
}

void TDownloadFrame::RegisterDownloadEnd(TFileItem* item, std::int32_t bytes, const std::string& code,
                                         const std::string& resultText)
{
    if (!FReportHttp)
        return;
    const TReportClock clock = ReportClockNow();
    TEndReport report{code, clock.Date, clock.Time, item->Size, bytes, resultText};
    try {
        SendDownloadReport(Context, *FReportHttp, EndReportQuery(Context.Servers, report));
    } catch (const std::exception&) {
        // reports never stop a download
    }
}

void TDownloadFrame::IdFTPStatus(TIdStatus status, const std::string&)
{
    switch (status) {
    case TIdStatus::hsResolving: SetStatusText("Resolviendo URL"); break;
    case TIdStatus::hsConnecting: SetStatusText("Conectando"); break;
    case TIdStatus::hsConnected: SetStatusText("Conectado"); break;
    case TIdStatus::hsDisconnecting: SetStatusText("Desconectando"); break;
    case TIdStatus::hsDisconnected: SetStatusText("Desconectado"); break;
    }
}

void TDownloadFrame::IdFTPWorkBegin(std::int64_t maximum)
{
    ui.ProgressBar1->setValue(0);
    if (maximum > 0) {
        FProgressMax = maximum;
        ui.ProgressBar1->setMaximum(static_cast<int>(std::min<std::int64_t>(maximum, INT_MAX)));
        SetStatusText("Transfiriendo: " + IntToStr(maximum));
    }
    // The first count of a transfer shows at once.
    FWorkShown = {};
    FWorkPending = false;
}

void TDownloadFrame::IdFTPWork(std::int64_t count)
{
    FWorkCount = count;
    const auto now = std::chrono::steady_clock::now();
    if (now - FWorkShown >= RepaintInterval)
        ShowWork();
    else
        FWorkPending = true;
    Context.ui.ProcessMessages();
}

void TDownloadFrame::ShowWork()
{
    const std::int64_t count = FWorkCount;
    if (FProgressMax <= 0) {
        SetStatusText(IntToStr(count) + " bytes.");
    } else {
        SetStatusText(IntToStr(count) + " bytes de " + IntToStr(FProgressMax) + " bytes.");
        ui.ProgressBar1->setValue(static_cast<int>(std::clamp<std::int64_t>(count, 0, ui.ProgressBar1->maximum())));
        SetCell(FCurrent, 2, FormatFloatRight(SizeMask, static_cast<long double>(count)));
    }
    FWorkShown = std::chrono::steady_clock::now();
    FWorkPending = false;
}

void TDownloadFrame::IdFTPWorkEnd()
{
    if (FWorkPending)
        ShowWork();
    SetStatusText("Terminado");
    ui.ProgressBar1->setValue(0);
}

bool TDownloadFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui.edDirectory) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            edDirectoryDblClick();
            return true;
        }
        // The window sees Esc and Enter before the edit does.
        if (event->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent*>(event)->key()))
            return true;
    }
    return WorkDialog::eventFilter(watched, event);
}
