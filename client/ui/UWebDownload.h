#pragma once

#include "client/ui/DownloadFrame.h"

#include <memory>

class TCGIFileIo;

// Generated form classes live in Forms, clear of the Ui service class.
namespace Forms {
class Ui_FWebDownload;
}

// The HTTP download window: the twin of the FTP window that fetches each file
// over HTTP, from its direct address or through the file server's program
// script. Opened instead of the FTP window for the web protocol or when a
// file of the program has an "http" location.
class TFWebDownload : public TDownloadFrame {
    Q_OBJECT

public:
    TFWebDownload(ClientContext& context, QWidget* owner);
    ~TFWebDownload() override;

    // Closing is always allowed; during a run the window closes when the run ends.
    bool FormCloseQuery() override { return true; }

protected:
    bool DownloadFile(TFileItem* item) override;
    void StopTransfer() override;
    std::string ReportHost() const override { return {}; }

private:
    // A present file without a digest at a direct address takes the digest
    // of its ".md5" companion, when that holds exactly 32 characters.
    void ReadCompanionDigest(TFileItem& item);

    // The client of the request in progress; empty between requests.
    std::unique_ptr<TCGIFileIo> FIo;
    std::unique_ptr<Forms::Ui_FWebDownload> form_;
};
