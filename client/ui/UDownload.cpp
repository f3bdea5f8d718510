#include "client/ui/UDownload.h"

#include "ui_FDownload.h"

TFDownload::TFDownload(ClientContext& ctx, QWidget* owner)
    : TDownloadFrame(ctx, owner), FRunFtp(ctx, *this), form_(std::make_unique<Forms::Ui_FDownload>())
{
    form_->setupUi(this);
    FormCreate(DownloadControlsOf(*form_), FRunFtp);
}

TFDownload::~TFDownload() = default;
