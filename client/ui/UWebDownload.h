#pragma once

#include "client/DownloadRun.h"
#include "client/ui/DownloadFrame.h"

#include <memory>

// Generated form classes live in Forms, clear of the Ui service class.
namespace Forms {
class Ui_FWebDownload;
}

// The HTTP download window: the twin of the FTP window that fetches each file
// over HTTP, from its direct address or through the file server's program
// script. Opened instead of the FTP window for the web protocol or when a
// file of the program has an "http" location. Closing is always allowed;
// during a run the window closes when the run ends.
class TFWebDownload : public TDownloadFrame {
    Q_OBJECT

public:
    // The run borrows the files and what the inputs point to.
    TFWebDownload(ClientContext& ctx, const TDownloadInputs& inputs, TFileList files, QWidget* owner = nullptr);
    ~TFWebDownload() override;

private:
    TWebDownloadRun FRunWeb;
    std::unique_ptr<Forms::Ui_FWebDownload> form_;
};
