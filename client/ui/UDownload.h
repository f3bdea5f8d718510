#pragma once

#include "client/DownloadRun.h"
#include "client/ui/DownloadFrame.h"

#include <memory>

// Generated form classes live in Forms, clear of the Ui service class.
namespace Forms {
class Ui_FDownload;
}

// The FTP download window: fetches each file of one program from the FTP
// server its catalogue entry names. The main window creates one per download
// request, shows it modally and frees it after it closes.
class TFDownload : public TDownloadFrame {
    Q_OBJECT

public:
    // The run borrows the files and what the inputs point to.
    TFDownload(ClientContext& ctx, const TDownloadInputs& inputs, TFileList files, QWidget* owner = nullptr);
    ~TFDownload() override;

    // The run's FTP component, to look at: its connection and account.
    const FtpClient& IdFTP() const { return FRunFtp.IdFTP; }

private:
    TFtpDownloadRun FRunFtp;
    std::unique_ptr<Forms::Ui_FDownload> form_;
};
