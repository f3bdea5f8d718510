#include "client/ui/UWebDownload.h"

#include "base/aplicacion.h"
#include "client/HandlerIni.h"
#include "client/UCGIFileIo.h"
#include "platform/HttpClient.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"

#include "ui_FWebDownload.h"

TFWebDownload::TFWebDownload(ClientContext& context, QWidget* owner)
    : TDownloadFrame(context, owner), form_(std::make_unique<Forms::Ui_FWebDownload>())
{
    form_->setupUi(this);
    FormCreate(DownloadControlsOf(*form_));
}

TFWebDownload::~TFWebDownload() = default;

void TFWebDownload::StopTransfer()
{
    // Disconnecting the live client makes its transfer fail at once.
    if (FIo)
        FIo->Connection->Disconnect();
}

void TFWebDownload::ReadCompanionDigest(TFileItem& item)
{
    FIo = std::make_unique<TCGIFileIo>(Context, nullptr, true);
    try {
        const std::string text = FIo->GetText(IncludeSlash(item.Path) + item.FileName + ".md5", DigestReplyLimit);
        if (text.size() == 32)
            item.MD5 = text;
    } catch (const std::exception&) {
        // without a companion the file is fetched again
    }
    FIo.reset();
}

bool TFWebDownload::DownloadFile(TFileItem* item)
{
    // Only the size of the account table gates the HTTP window.
    if (!FProgram || FProgram->Codigo >= FAccounts.Count())
        return false;
    const std::string dest = Destination(*item);
    if (dest.empty()) {
        MarkRow(*item, false);
        return false;
    }
    if (FileExists(dest) && item->MD5.empty() && item->IsHttp())
        ReadCompanionDigest(*item);
    if (EndsBeforeTransfer(dest, item))
        return true;

    bool result = false;
    bool verified = false;
    bool failed = false;
    std::string failure;
    FIo = std::make_unique<TCGIFileIo>(Context, nullptr, true);
    HttpClient& http = *FIo->Connection;
    http.OnStatus = [this](TIdStatus status, const std::string& text) { IdFTPStatus(status, text); };
    http.OnWorkBegin = [this](TWorkMode, std::int64_t countMax) { IdFTPWorkBegin(countMax); };
    http.OnWork = [this](TWorkMode, std::int64_t count) { IdFTPWork(count); };
    http.OnWorkEnd = [this](TWorkMode) { IdFTPWorkEnd(); };
    {
        CursorGuard hourGlass(Context.ui);
        try {
            IdFTPWorkBegin(item->Size);
            SelectCurrentRow();
            std::string code;
            RegisterDownloadStart(item, code);
            const std::string location = IncludeSlash(item->Path) + item->FileName;
            if (item->IsHttp())
                FIo->DownloadUrl(location, dest);
            else
                FIo->DownloadProgram(location, dest);
            if (FCancelled) {
                result = true;
            } else {
                Context.ui.ProcessMessages();
                const std::string resultText = VerifyTransfer(dest, item, true);
                verified = result = UpperCase(resultText) == "OK";
                RegisterDownloadEnd(item, static_cast<std::int32_t>(GetFileSize64(dest)), code, resultText);
            }
        } catch (const std::exception& error) {
            failed = !FCancelled;
            failure = error.what();
        }
    }
    FIo.reset();
    if (failed)
        Context.ui.MessageDlg("Error en la descarga del fichero " + failure, MsgType::Error, mbOK);
    MarkRow(*item, verified);
    return result;
}
