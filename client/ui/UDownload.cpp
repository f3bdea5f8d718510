/*
 * Sets up the FTP download window and hands its controls and its run to the shared frame.
 */
#include "client/ui/UDownload.h"

#include "ui_FDownload.h"

#include <utility>

TFDownload::TFDownload(ClientContext& ctx, const TDownloadInputs& inputs, TFileList files, QWidget* owner)
    : TDownloadFrame(ctx, owner), FRunFtp(ctx, *this, inputs, std::move(files)),
      form_(std::make_unique<Forms::Ui_FDownload>())
{
    form_->setupUi(this);
    FormCreate(DownloadControlsOf(*form_), FRunFtp);
}

// Defined here, where Ui_FDownload is complete.
TFDownload::~TFDownload() = default;
