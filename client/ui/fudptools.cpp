#include "client/ui/fudptools.h"

#include "base/LibUtils.h"
#include "base/aplicacion.h"
#include "base/cadenas.h"
#include "client/DownloadFolder.h"
#include "client/DownloadTexts.h"
#include "platform/SessionStop.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"
#include "platform/files/DownloadWriter.h"
#include "platform/ui/ElidedText.h"
#include "platform/ui/QtText.h"

#include "ui_fudptoolsIo.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <climits>
#include <exception>

namespace {

std::string byteText(std::int64_t count)
{
    return FormatFloatRight(ByteCountMask, static_cast<long double>(std::max<std::int64_t>(count, 0))) + " bytes";
}

int progressValue(std::int64_t count)
{
    return static_cast<int>(std::clamp<std::int64_t>(count, 0, INT_MAX));
}

} // namespace

void RunProgramUpdate(ClientContext& Context, const std::string& URL, const std::string& Dir,
                      const InstallerTrust& trust)
{
    TfudptoolsIo window(Context);
    if (!window.DownloadUpdate(URL, Dir))
        return;
    window.hide();
    if (StartInstaller(Context.ui, trust, {window.TargetPath(), URL, window.EffectiveUrl()}) !=
        InstallerOutcome::Started)
        return;
    // Ends the message loop once the handler that checked the version has
    // returned, so the program ends as at every end.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

TfudptoolsIo::TfudptoolsIo(ClientContext& Context, QWidget* owner)
    : WorkDialog(owner), context_(Context), form_(std::make_unique<Forms::Ui_fudptoolsIo>())
{
    form_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(size());
    lbFile = form_->lbFile;
    pbzeplo = form_->pbzeplo;
    lbzeplot = form_->lbzeplot;
    lbzeplod = form_->lbzeplod;
    if (QWidget* main = QApplication::activeWindow())
        move(main->geometry().center() - rect().center());

    HTTP.AllowCookies = true;
    HTTP.OnWorkBegin = [this](TWorkMode mode, std::int64_t max) { HTTPWorkBegin(mode, max); };
    HTTP.OnWork = [this](TWorkMode mode, std::int64_t count) { HTTPWork(mode, count); };
}

TfudptoolsIo::~TfudptoolsIo() = default;

std::string TfudptoolsIo::ChooseTargetFolder(const std::string& Dir)
{
    TUpdateFolder target = EnterUpdateFolder(Dir);
    if (target.AskUser && !BrowseForDirectory(context_.ui, target.Folder, this, ""))
        return {};
    return target.Folder;
}

bool TfudptoolsIo::DownloadUpdate(const std::string& URL, const std::string& Dir)
{
    try {
        const std::string folder = ChooseTargetFolder(Dir);
        if (folder.empty())
            return false;
        show();
        // Not shown: the session's end has begun, and no download starts.
        if (!isVisible())
            return false;
        RunScope running(*this);
        const std::string name = UpdateFileName(URL);
        FTargetPath = IncludeBackslash(folder) + name;
        DeleteFile(FTargetPath);
        ShowFile(FTargetPath);
        return SaveInto(URL) && FileExists(FTargetPath);
    } catch (const std::exception& e) {
        // The session's end cuts the transfer: that is no failure to tell.
        if (!SessionStopRequested())
            ShowUpdateError(context_.ui, e.what());
        return false;
    }
}

// NOLINTNEXTLINE(readability-make-member-function-const): changes what the window shows
void TfudptoolsIo::ShowFile(const std::string& path)
{
    // A long path keeps its start and the file's name.
    SetElidedText(*lbFile, ToQString(path), Qt::ElideMiddle);
}

bool TfudptoolsIo::SaveInto(const std::string& URL)
{
    // Into a new temporary file beside the target, put in place only when
    // the whole installer arrived: a failed or cancelled download leaves no
    // partial installer behind.
    DownloadWriter file(FTargetPath);
    HttpRequest request;
    request.HandleRedirects = true;
    request.Fields.ContentType = "text/html";
    request.Fields.BasicAuthentication = true; // with no account: nothing is sent
    request.ConnectTimeout = context_.Timeouts.Server;
    request.ReadTimeout = context_.Timeouts.Server;
    HTTP.Get(URL, file.Sink(), request);
    // The session may have ended in the last events, every byte arrived:
    // then nothing is put in place (the writer drops its file).
    if (SessionStopRequested())
        return false;
    file.Commit();
    return true;
}

void TfudptoolsIo::EndSession()
{
    if (IsRunning())
        HTTP.Disconnect();
    else
        WorkDialog::EndSession();
}

void TfudptoolsIo::HTTPWorkBegin(TWorkMode, std::int64_t WorkCountMax)
{
    pbzeplo->setMaximum(progressValue(WorkCountMax));
    lbzeplot->setText(ToQString(byteText(WorkCountMax)));
    context_.ui.ProcessMessages();
}

void TfudptoolsIo::HTTPWork(TWorkMode, std::int64_t WorkCount)
{
    if (pbzeplo->maximum() > 0)
        pbzeplo->setValue(std::min(progressValue(WorkCount), pbzeplo->maximum()));
    lbzeplod->setText(ToQString(byteText(WorkCount)));
    context_.ui.ProcessMessages();
}
