#include "client/ui/UWebDownload.h"

#include "ui_FWebDownload.h"

TFWebDownload::TFWebDownload(ClientContext& ctx, QWidget* owner)
    : TDownloadFrame(ctx, owner), FRunWeb(ctx, *this), form_(std::make_unique<Forms::Ui_FWebDownload>())
{
    form_->setupUi(this);
    FormCreate(DownloadControlsOf(*form_), FRunWeb);
}

TFWebDownload::~TFWebDownload() = default;
