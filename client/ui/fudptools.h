#pragma once

#include "client/ClientContext.h"
#include "client/UpdateCheck.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/WorkDialog.h"

#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;

// Generated form classes live in Forms, clear of the Ui service class.
namespace Forms {
class Ui_fudptoolsIo;
}

// The self-update as the version check runs it: downloads URL into Dir (or
// a folder chosen as DownloadUpdate says) in the self-update window, hands
// the installer to StartInstaller and, once it is started, asks the
// application to end.
void RunProgramUpdate(ClientContext& Context, const std::string& URL, const std::string& Dir,
                      const InstallerTrust& trust);

// The self-update window: shows the installer's path and the download's
// progress. It has no button; nothing but the session's end cancels the
// download, and the window cannot be closed while it runs. The download
// waits at most the context's server time-out; boxes go to its Ui service.
class TfudptoolsIo : public WorkDialog {
    Q_OBJECT
public:
    explicit TfudptoolsIo(ClientContext& Context, QWidget* owner = nullptr);
    ~TfudptoolsIo() override;

    // Saves URL into the target folder (EnterUpdateFolder's: Dir when given
    // and existing, else the folder the user picks). True when the installer
    // file exists afterwards; errors are shown here.
    bool DownloadUpdate(const std::string& URL, const std::string& Dir);

    void HTTPWorkBegin(TWorkMode mode, std::int64_t WorkCountMax);
    void HTTPWork(TWorkMode mode, std::int64_t WorkCount);

    const std::string& TargetPath() const { return FTargetPath; }
    // Shows the installer's path in the file line.
    void ShowFile(const std::string& path);

    // Only the session's end stops the download, at any moment before the
    // installer is put in place: nothing is then kept, started or told.
    void EndSession() override;

    // Where the installer came from, after the server's redirects.
    std::string EffectiveUrl() const { return HTTP.EffectiveUrl(); }

private:
    // The folder the installer goes into; empty when the user cancelled.
    std::string ChooseTargetFolder(const std::string& Dir);
    // Writes the body of URL into FTargetPath, created new; false when the
    // session ended first (nothing is then put in place).
    bool SaveInto(const std::string& URL);

    ClientContext& context_;
    std::string FTargetPath;
    std::unique_ptr<Forms::Ui_fudptoolsIo> form_;
    HttpClient HTTP;
    // The form's controls, by the names it gives them.
    QLabel* lbFile = nullptr;
    QProgressBar* pbzeplo = nullptr;
    QLabel* lbzeplot = nullptr;
    QLabel* lbzeplod = nullptr;
};
