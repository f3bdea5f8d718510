/*
 * Sets up the HTTP download window: setupUi must fill the form before FormCreate receives its
 * controls together with the run.
 */
#include "client/ui/UWebDownload.h"

#include "ui_FWebDownload.h"

#include <utility>

TFWebDownload::TFWebDownload(ClientContext& ctx, const TDownloadInputs& inputs, TFileList files, QWidget* owner)
    : TDownloadFrame(ctx, owner), FRunWeb(ctx, *this, inputs, std::move(files)),
      form_(std::make_unique<Forms::Ui_FWebDownload>())
{
    form_->setupUi(this);
    FormCreate(DownloadControlsOf(*form_), FRunWeb);
}

TFWebDownload::~TFWebDownload() = default;
