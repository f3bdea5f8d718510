#include "client/ui/fudptools.h"

#include "base/LibUtils.h"
#include "base/UIniFileRes.h"
#include "base/aplicacion.h"
#include "base/cadenas.h"
#include "client/UCGIFileIo.h"
#include "platform/DownloadWriter.h"
#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"
#include "platform/ui/ElidedText.h"
#include "platform/ui/QtText.h"

#include "ui_fudptoolsIo.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <climits>
#include <exception>

#include <sys/stat.h>

namespace {

const char* const kSizeMask = "###,###,###";

std::string byteText(std::int64_t count)
{
    return FormatFloatRight(kSizeMask, static_cast<long double>(std::max<std::int64_t>(count, 0))) + " bytes";
}

int progressValue(std::int64_t count)
{
    return static_cast<int>(std::clamp<std::int64_t>(count, 0, INT_MAX));
}

// The installer must carry its run bit before it can be started.
void makeExecutable(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        ::chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR);
}

void showInformation(Ui& ui, const std::string& text)
{
    ui.MessageDlg(text, MsgType::Information, mbOK);
}

} // namespace

bool CheckProgramVersion(ClientContext& Context, const std::string& VersionURL, const std::string& CurrentVersion,
                         const std::string& Section, bool AutoInstall, bool UseTempDir)
{
    const TUpdateRunner run = [&Context](const std::string& URL, const std::string& Dir, const InstallerTrust& trust) {
        RunProgramUpdate(Context, URL, Dir, trust);
    };
    return CheckProgramVersion(Context, run, VersionURL, CurrentVersion, Section, AutoInstall, UseTempDir);
}

void RunProgramUpdate(ClientContext& Context, const std::string& URL, const std::string& Dir,
                      const InstallerTrust& trust)
{
    Ui& ui = Context.ui;
    TfudptoolsIo window(Context);
    if (!window.DownloadUpdate(URL, Dir))
        return;

    const std::string path = window.TargetPath();
    InstallerTrust checked = trust;
    checked.InstallerUrl = URL;
    // Without a key the origin is the only warrant, so where the redirects
    // led counts as much as where they started.
    checked.InstallerFinalUrl = window.HTTP.EffectiveUrl().empty() ? URL : window.HTTP.EffectiveUrl();
    const std::string refusal = CheckInstaller(checked, path);
    window.hide();
    if (!refusal.empty()) {
        DeleteFile(path);
        ui.MessageDlg("No se ha instalado la nueva versión del programa. " + refusal +
                          "\r\nSe abrirá la página de la actualización en el navegador.",
                      MsgType::Error, mbOK);
        OpenInBrowser(ui, URL);
        return;
    }
    makeExecutable(path);
    showInformation(ui, "El programa finalizará ahora y se ejecutará la instalación de la nueva versión");
    // The very file checked, as one argument: no command text to split.
    RunProgram(ui, {path});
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
    std::string folder = Dir;
    if (folder.empty()) {
        std::string base = GetParamValue("DIR");
        if (base.empty())
            base = ProgramDir();
        folder = IncludeBackslash(base) + "../DESCARGAS";
    }
    if (DirectoryExists(folder))
        QDir::setCurrent(ToQString(folder));
    if (!Dir.empty() && DirectoryExists(folder))
        return folder;
    if (!BrowseForDirectory(context_.ui, folder, this, ""))
        return {};
    return folder;
}

bool TfudptoolsIo::DownloadUpdate(const std::string& URL, const std::string& Dir)
{
    try {
        const std::string folder = ChooseTargetFolder(Dir);
        if (folder.empty())
            return false;
        show();
        RunScope running(*this);
        const std::string name = UpdateFileName(URL);
        FTargetPath = IncludeBackslash(folder) + name;
        DeleteFile(FTargetPath);
        ShowFile(FTargetPath);
        SaveInto(URL);
        return FileExists(FTargetPath);
    } catch (const std::exception& e) {
        showInformation(context_.ui, std::string("Error en la actualización del programa: ") + e.what());
        return false;
    }
}

void TfudptoolsIo::ShowFile(const std::string& path)
{
    // A long path keeps its start and the file's name.
    SetElidedText(*lbFile, ToQString(path), Qt::ElideMiddle);
}

void TfudptoolsIo::SaveInto(const std::string& URL)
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
    file.Commit();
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
