#include "client/ui/UDownload.h"

#include "base/aplicacion.h"
#include "client/HandlerIni.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"

#include "ui_FDownload.h"

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

TFDownload::TFDownload(ClientContext& context, QWidget* owner)
    : TDownloadFrame(context, owner), form_(std::make_unique<Forms::Ui_FDownload>())
{
    form_->setupUi(this);
    IdFTP.ReadTimeout = 0;
    IdFTP.OnStatus = [this](TIdStatus status, const std::string& text) { IdFTPStatus(status, text); };
    IdFTP.OnWorkBegin = [this](TWorkMode, std::int64_t countMax) { IdFTPWorkBegin(countMax); };
    IdFTP.OnWork = [this](TWorkMode, std::int64_t count) { IdFTPWork(count); };
    IdFTP.OnWorkEnd = [this](TWorkMode) { IdFTPWorkEnd(); };
    FormCreate(DownloadControlsOf(*form_));
}

TFDownload::~TFDownload() = default;

std::string TFDownload::ReportHost() const
{
    return IdFTP.Host;
}

bool TFDownload::FormCloseQuery()
{
    if (!IdFTP.Connected())
        return true;
    if (Context.ui.MessageDlg(rsSalirCerrarConexion, MsgType::Confirmation, mbOK | mbCancel) != ModalResult::OK)
        return false;
    // The user confirmed leaving: the run stops like after the cancel button.
    if (Running())
        CancelRun();
    IdFTP.Abort();
    IdFTP.Disconnect();
    return true;
}

void TFDownload::StopTransfer()
{
    IdFTP.Abort();
    IdFTP.Disconnect();
}

bool TFDownload::OpenServer(const TFileItem& item)
{
    const int account = FProgram->Codigo;
    IdFTP.Host = FProgram->FtpBase;
    IdFTP.Username = FUserName.empty() ? FAccounts[account] : FUserName;
    IdFTP.Password = FPasswords[account];
    IdFTP.Port = FProgram->FtpPort;
    // The connect, the log-in and the change of folder wait at most the
    // server time-out; the transfer itself has none: it stays cancellable.
    IdFTP.ConnectTimeout = Context.Timeouts.Server;
    IdFTP.ReadTimeout = Context.Timeouts.Server;
    try {
        IdFTP.Connect();
    } catch (const std::exception& error) {
        if (!FCancelled)
            Context.ui.MessageDlg(FormatText(rsErrorConexionServidor, {IdFTP.Host + ": " + error.what()}),
                               MsgType::Error, mbOK);
        return false;
    }
    if (!item.Path.empty()) {
        try {
            IdFTP.ChangeDir(item.Path);
        } catch (const std::exception&) {
            if (!FCancelled)
                Context.ui.MessageDlg(FormatText(rsErrorConexionServidor, {". No se encuentra el directorio"}),
                                   MsgType::Error, mbOK);
            return false;
        }
    }
    // The transfer waits for data without limit; only a cancel ends a stall.
    IdFTP.ReadTimeout = 0;
    return true;
}

bool TFDownload::Retrieve(const TFileItem& item, const std::string& dest)
{
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(dest.c_str(), "wb"));
    if (!out)
        return false;
    std::setvbuf(out.get(), nullptr, _IOFBF, 1 << 20);
    try {
        IdFTP.Get(item.FileName, [&out, this](const char* data, std::size_t size) {
            if (std::fwrite(data, 1, size, out.get()) != size)
                throw ENetError("No se ha podido escribir el fichero recibido del servidor " + IdFTP.Host);
        });
    } catch (const std::exception&) {
        return false;
    }
    return std::fclose(out.release()) == 0;
}

bool TFDownload::DownloadFile(TFileItem* item)
{
    if (AccountMissing())
        return false;
    const std::string dest = Destination(*item);
    if (dest.empty()) {
        MarkRow(*item, false);
        return false;
    }
    if (EndsBeforeTransfer(dest, item))
        return true;

    bool result = false;
    bool verified = false;
    if (OpenServer(*item)) {
        try {
            std::string code;
            {
                CursorGuard hourGlass(Context.ui);
                DeleteFile(dest);
                IdFTPWorkBegin(item->Size);
                SelectCurrentRow();
                RegisterDownloadStart(item, code);
                const bool transferred = Retrieve(*item, dest);
                if (FCancelled) {
                    result = true;
                } else {
                    Context.ui.SetScreenCursor(ScreenCursorShape::HourGlass);
                    Context.ui.ProcessMessages();
                    const std::string resultText = VerifyTransfer(dest, item, transferred);
                    verified = result = UpperCase(resultText) == "OK";
                    RegisterDownloadEnd(item, static_cast<std::int32_t>(GetFileSize64(dest)), code, resultText);
                }
            }
        } catch (const std::exception&) {
            Context.ui.MessageDlg(FormatText(rsNoEliminarFichero, {dest}), MsgType::Error, mbOK);
        }
    }
    IdFTP.Disconnect();
    MarkRow(*item, verified);
    return result;
}
