#pragma once

#include "client/ui/DownloadFrame.h"
#include "client/DownloadTexts.h"
#include "platform/FtpClient.h"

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
    TFDownload(ClientContext& context, QWidget* owner);
    ~TFDownload() override;

    bool FormCloseQuery() override;

    // The FTP component; its events run the frame's progress handlers.
    FtpClient IdFTP;

protected:
    bool DownloadFile(TFileItem* item) override;
    void StopTransfer() override;
    std::string ReportHost() const override;

private:
    // Connects, logs in and enters the file's folder; false after an error box.
    bool OpenServer(const TFileItem& item);
    // Retrieves the file into dest, created new; false when it failed.
    bool Retrieve(const TFileItem& item, const std::string& dest);

    std::unique_ptr<Forms::Ui_FDownload> form_;
};
