/*
 * Fetches a program's files one after another, checks them against the catalogue and reports to
 * the download server. DownloadAll walks the list and DownloadFile takes one file through its
 * steps, with the FTP and HTTP classes supplying the virtual ones. Received bytes go into a
 * TDownloadSink, which is committed only after a complete transfer. All of it runs on the caller's
 * thread: a cancel comes in while messages are processed, sets FCancelled and stops the
 * connection, so code that follows such a point has to look at the flag again.
 */
#include "client/DownloadRun.h"

#include "base/aplicacion.h"
#include "base/cadenas.h"
#include "client/ClientContext.h"
#include "client/DownloadFolder.h"
#include "client/DownloadReports.h"
#include "client/DownloadSink.h"
#include "client/DownloadTexts.h"
#include "client/HandlerIni.h"
#include "client/UCGIFileIo.h"
#include "platform/ScopeGuard.h"
#include "platform/SessionStop.h"
#include "platform/SysUtils.h"
#include "platform/Ui.h"
#include "platform/crypto/Md5.h"
#include "platform/net/HttpClient.h"
#include "platform/text/TextCodec.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// Counts arrive up to twenty times a second; painting them ten times is enough.
constexpr auto RepaintInterval = std::chrono::milliseconds(100);

} // namespace

std::string VerificationText(TVerification verification)
{
    switch (verification) {
    case TVerification::Ok:
        return "OK";
    case TVerification::Incomplete:
        return "Error, descarga incompleta";
    case TVerification::Md5Failed:
        return "Error, MD5 fallido";
    case TVerification::Cancelled:
        break; // never shown nor reported: the row says "ERROR"
    }
    return "Error";
}

// FVerified takes its size from FFiles and not from the parameter, which has been moved from by
// then. This relies on FFiles being declared before FVerified.
TDownloadRun::TDownloadRun(ClientContext& ctx, TDownloadView& view, const TDownloadInputs& inputs, TFileList files)
    : ctx(ctx), view(view), FProgram(inputs.Program), FUserName(inputs.UserName), FReportHttp(inputs.ReportHttp),
      FSerialNumber(inputs.SerialNumber), FFiles(std::move(files)), FVerified(FFiles.size(), false)
{
    // Both lists are filled in step, so one account index picks a user name and its password.
    for (int i = 0; i < FtpAccountCount; ++i) {
        FAccounts.Add(ctx.Servers.FtpUsers[static_cast<std::size_t>(i)]);
        FPasswords.Add(ctx.Servers.FtpPasswords[static_cast<std::size_t>(i)]);
    }
}

TDownloadRun::~TDownloadRun() = default;

TDownloadInputs TDownloadRun::Inputs() const
{
    return {FProgram, FUserName, FReportHttp, FSerialNumber};
}

void TDownloadRun::ShowFiles()
{
    // A row's number is the file's index in the list; MarkRow and ShowWork rely on this when they
    // write to row FCurrent.
    for (int row = 0; row < static_cast<int>(FFiles.size()); ++row) {
        const TFileItem* item = FFiles[static_cast<std::size_t>(row)];
        view.SetCell(row, TDownloadView::colFile,
                     FormatText("%s (%s)", {DisplayText(item->Title), DisplayText(item->FileName)}));
        view.SetCell(row, TDownloadView::colSize, "  " + FormatFloatRight(ByteCountMask, item->Size));
        view.SetCell(row, TDownloadView::colDownloaded, "  " + FormatFloatRight(ByteCountMask, 0));
        view.SetCell(row, TDownloadView::colVerified, "");
    }
}

bool TDownloadRun::GetLastFileVerified() const
{
    // An empty list has no last file and gives false.
    return !FVerified.empty() && FVerified.back();
}

bool TDownloadRun::CheckDirectory()
{
    if (DirectoryExists(view.Directory()))
        return true;
    ctx.ui.MessageDlg(rsDirectorioNoExiste, MsgType::Error, mbCancel);
    return false;
}

bool TDownloadRun::ConfirmCancel()
{
    if (ctx.ui.MessageDlg(rsSalirCerrarConexion, MsgType::Confirmation, mbOK | mbCancel) != ModalResult::OK)
        return false;
    CancelRun();
    return true;
}

void TDownloadRun::CancelRun()
{
    view.SetStartButton(true);
    // Set before StopTransfer: stopping the connection makes the blocked transfer fail, and the
    // code that meets the failure reads this flag to keep its error box back.
    FCancelled = true;
    StopTransfer();
}

bool TDownloadRun::CancelledBySessionEnd()
{
    // The network layer ends the transfer at the session's end before the
    // window takes it in: the run takes it as the cancel the window would give.
    if (FCancelled || !SessionStopRequested())
        return false;
    CancelRun();
    return true;
}

void TDownloadRun::DownloadAll()
{
    view.SetStartButton(false);
    FTag = 1;
    FCancelled = false;
    // Covers the whole loop with its questions; the FTP run's CloseQuery reads it to decide
    // whether leaving must also cancel.
    const auto running = FlagForScope(FRunning);

    const int count = static_cast<int>(FFiles.size());
    int i = 0;
    ModalResult answer = ModalResult::None;
    // The index moves on only after a file that is done or an Ignore. Retry leaves it, so the same
    // file goes through DownloadFile again: with three files and one Retry on the second, the
    // indices run 0, 1, 1, 2.
    while (i < count) {
        FCurrent = i;
        answer = ModalResult::None;
        TFileItem* item = FFiles[static_cast<std::size_t>(i)];
        if (DownloadFile(item)) {
            // DownloadFile also gives true for a cancelled file, so the flag is read before moving
            // on.
            if (!FCancelled)
                ++i;
        } else if (!FCancelled) {
            answer = ctx.ui.MessageDlg(FormatText(rsErrorDescargaFichero, {DisplayText(item->FileName)}),
                                       MsgType::Confirmation, mbAbort | mbRetry | mbIgnore);
            if (answer == ModalResult::Ignore)
                ++i;
            else if (answer != ModalResult::Retry)
                answer = ModalResult::Abort; // a box closed without a choice stops the run
        }
        if (FCancelled || answer == ModalResult::Abort)
            break;
    }
    // A failure answered with Ignore still leaves the run completed, and so does an empty list.
    // Whether the last file is good is a separate matter, kept in FVerified.
    FCompleted = !FCancelled && answer != ModalResult::Abort;
}

bool TDownloadRun::DownloadFile(TFileItem* item)
{
    // Comes before everything else because the FTP run's OpenTransfer uses the program's Codigo as
    // an index without testing it again.
    if (AccountMissing())
        return false;
    const std::string dest = Destination(*item);
    if (dest.empty()) {
        MarkRow(*item, false);
        return false;
    }
    // Must run before EndsBeforeTransfer: it may give the item a digest, and without one a present
    // copy is not accepted.
    PrepareCheck(dest, *item);
    if (EndsBeforeTransfer(dest, item))
        return true;

    // result decides whether the question follows, verified decides the row's mark, and failed
    // asks for the error box. A cancel during the transfer gives result true and verified false:
    // no question, but the row says "ERROR".
    bool result = false;
    bool verified = false;
    bool failed = false;
    std::string failure;
    // When opening fails, control falls through to CloseTransfer and MarkRow with result still
    // false, so the question follows.
    if (OpenTransfer(*item)) {
        CursorGuard hourGlass(ctx.ui);
        try {
            // Sets the bar from the catalogue's size before the network's own event, which may
            // bring no maximum. With a size of 5000 and a later maximum of 0, the range stays
            // 5000.
            IdFTPWorkBegin(item->Size);
            view.SelectRow(FCurrent);
            std::string code;
            // code receives the server's reply to the start report and goes back to it as CODDESC
            // in the end report.
            RegisterDownloadStart(item, code);
            // Everything the transfer receives goes through this one file.
            TDownloadSink sink(dest);
            const TTransferOutcome ended = EndTransfer(Transfer(*item, sink), sink);
            const DownloadOutcome outcome = sink.Outcome();
            // Starts as Cancelled, so a cancelled transfer skips the verification and falls into
            // the branch without a report.
            TVerification verification = TVerification::Cancelled;
            if (ended != TTransferOutcome::Cancelled) {
                ctx.ui.SetScreenCursor(ScreenCursorShape::HourGlass);
                ctx.ui.ProcessMessages();
                verification = VerifyTransfer(dest, *item, ended, outcome.StreamMd5);
            }
            // A cancel, during the transfer or the digest after it, sends no end report.
            if (verification == TVerification::Cancelled) {
                result = true;
            } else {
                verified = result = verification == TVerification::Ok;
                RegisterDownloadEnd(item, static_cast<std::int32_t>(outcome.Size), code,
                                    VerificationText(verification));
            }
        } catch (const std::exception& error) {
            // A session's end can surface as an exception from the broken connection. Taking it in
            // first turns it into a cancel, so failed stays false and no box appears.
            CancelledBySessionEnd();
            failed = !FCancelled;
            failure = error.what();
        }
    }
    // Done before the failure box, so the connection is not held open while the box waits for an
    // answer.
    CloseTransfer();
    if (failed)
        ShowTransferFailure(dest, failure);
    MarkRow(*item, verified);
    return result;
}

TTransferOutcome TDownloadRun::EndTransfer(bool arrived, TDownloadSink& sink)
{
    // Must precede the choice below, which looks at FCancelled alone.
    CancelledBySessionEnd();
    // The user's cancel may have come in the transfer's last events, after
    // every byte arrived: it still keeps the earlier file.
    const TTransferOutcome outcome = FCancelled ? TTransferOutcome::Cancelled
                                     : arrived  ? TTransferOutcome::Completed
                                                : TTransferOutcome::Failed;
    if (outcome != TTransferOutcome::Completed) {
        sink.Abort();
        return outcome;
    }
    // A quiet failure to put the file in place turns Completed into Failed, which VerifyTransfer
    // then gives as Incomplete.
    return PutInPlace(sink) ? outcome : TTransferOutcome::Failed;
}

bool TDownloadRun::PutInPlace(TDownloadSink& sink)
{
    // An exception from Commit passes through EndTransfer to the handler in DownloadFile, which
    // shows it unless the run was cancelled. The FTP run overrides this to stay quiet.
    sink.Commit();
    return true;
}

TVerification TDownloadRun::Verify(const std::string& path, const TFileItem& item, const std::string& streamMd5)
{
    // A catalogue size of zero or less skips the comparison. With a size of 1000, a file of 999
    // bytes is Incomplete and its digest is not read.
    if (item.Size > 0 && GetFileSize64(path) != item.Size)
        return TVerification::Incomplete;
    // With no digest in the catalogue, the size check alone decides.
    if (item.MD5.empty())
        return TVerification::Ok;
    std::string digest = streamMd5;
    if (digest.empty()) {
        view.SetStatusText("Verificando firma digital del fichero, un momento ...");
        ctx.ui.ProcessMessages();
        try {
            // A big file takes seconds: the window keeps painting and
            // answering, and a confirmed cancel stops the reading.
            digest = Md5File(path, [this] {
                ctx.ui.ProcessMessages();
                return !FCancelled;
            });
        } catch (const std::exception&) {
            digest.clear(); // an unreadable file cannot match
        }
        view.SetStatusText("");
        // Tested before the comparison, so a reading cut short by a cancel is not taken for a
        // failed MD5.
        if (FCancelled)
            return TVerification::Cancelled;
    }
    // Catalogues write digests in either case.
    return !digest.empty() && SameText(digest, item.MD5) ? TVerification::Ok : TVerification::Md5Failed;
}

void TDownloadRun::VerifyFile(const std::string& path, TFileItem* item, std::string& resultText,
                              const std::string& streamMd5)
{
    resultText = VerificationText(Verify(path, *item, streamMd5));
}

TVerification TDownloadRun::VerifyTransfer(const std::string& path, const TFileItem& item, TTransferOutcome ended,
                                           const std::string& streamMd5)
{
    // The way the transfer ended counts as well as the file's presence: after a failed transfer an
    // earlier copy may still lie at this path, and it would be verified in place of the new one.
    if (ended != TTransferOutcome::Completed || !FileExists(path))
        return TVerification::Incomplete;
    return Verify(path, item, streamMd5);
}

bool TDownloadRun::AccountMissing() const
{
    // The index serves both account lists, so it must lie between 0 and the count less one: with
    // five accounts, 0 to 4 pass.
    return !FProgram || FProgram->Codigo < 0 || FProgram->Codigo >= FAccounts.Count();
}

void TDownloadRun::PrepareCheck(const std::string&, TFileItem&) {}

std::string TDownloadRun::Destination(const TFileItem& item)
{
    const std::string name = DisplayText(item.FileName);
    // The check is made on the converted name because that is the text joined to the folder. The
    // empty result makes DownloadFile mark the row and give false.
    if (!IsSafeLocalName(name)) {
        ctx.ui.MessageDlg(FormatText("El nombre del fichero en el servidor no es válido: \"%s\"", {name}),
                          MsgType::Error, mbOK);
        return {};
    }
    return IncludeBackslash(view.Directory()) + name;
}

bool TDownloadRun::EndsBeforeTransfer(const std::string& dest, TFileItem* item)
{
    // A present copy without a digest is fetched again even when its size matches.
    if (FileExists(dest) && !item->MD5.empty()) {
        if (Verify(dest, *item) == TVerification::Ok) {
            MarkRow(*item, true);
            return true;
        }
    }
    // Verify reads the present copy from disk and processes messages meanwhile, so a cancel may
    // have come in since the step began. The true result only ends the step; DownloadAll sees the
    // cancel in the flag.
    if (FCancelled) {
        MarkRow(*item, false);
        return true;
    }
    return false;
}

void TDownloadRun::MarkRow(const TFileItem& item, bool verified)
{
    // FCurrent is -1 until the run starts, hence the range test. Each attempt overwrites the flag,
    // so a Retry that succeeds replaces the earlier failure.
    if (FCurrent >= 0 && FCurrent < static_cast<int>(FVerified.size()))
        FVerified[static_cast<std::size_t>(FCurrent)] = verified;
    if (verified) {
        // Written here because a copy that was already present had no progress events to fill the
        // column.
        view.SetCell(FCurrent, TDownloadView::colDownloaded, FormatFloatRight(ByteCountMask, item.Size));
        view.SetCell(FCurrent, TDownloadView::colVerified, "CORRECTO");
    } else {
        view.SetCell(FCurrent, TDownloadView::colVerified, "ERROR");
    }
}

void TDownloadRun::RegisterDownloadStart(TFileItem* item, std::string& code)
{
    // code stays empty without a report client or after a failed report; the end report then
    // carries an empty CODDESC.
    code.clear();
    if (!FReportHttp)
        return;
    const TReportClock clock = ReportClockNow();
    // The values are matched to the fields of TStartReport by position. They are all strings, so a
    // swapped pair would compile and go out under the wrong names.
    TStartReport report{FSerialNumber,
                        clock.Date,
                        clock.Time,
                        ReportHost(),
                        item->Path,
                        item->FileName,
                        ReportVersion(FProgram ? FProgram->Version : "")};
    try {
        code = Trim(SendDownloadReport(ctx, *FReportHttp, StartReportQuery(ctx.Servers, report)));
    } catch (const std::exception&) {
        code.clear(); // reports never stop a download
    }
}

void TDownloadRun::RegisterDownloadEnd(TFileItem* item, std::int32_t bytes, const std::string& code,
                                       const std::string& resultText)
{
    if (!FReportHttp)
        return;
    const TReportClock clock = ReportClockNow();
    // TBytes takes the catalogue's size and DBytes the count from the sink.
    TEndReport report{code, clock.Date, clock.Time, item->Size, bytes, resultText};
    try {
        SendDownloadReport(ctx, *FReportHttp, EndReportQuery(ctx.Servers, report));
    } catch (const std::exception&) {
        // reports never stop a download
    }
}

void TDownloadRun::IdFTPStatus(TIdStatus status, const std::string&)
{
    // Other statuses leave the text as it was.
    switch (status) {
    case TIdStatus::hsResolving:
        view.SetStatusText("Resolviendo URL");
        break;
    case TIdStatus::hsConnecting:
        view.SetStatusText("Conectando");
        break;
    case TIdStatus::hsConnected:
        view.SetStatusText("Conectado");
        break;
    case TIdStatus::hsDisconnecting:
        view.SetStatusText("Desconectando");
        break;
    case TIdStatus::hsDisconnected:
        view.SetStatusText("Desconectado");
        break;
    }
}

void TDownloadRun::IdFTPWorkBegin(std::int64_t maximum)
{
    view.SetProgress(0);
    // A maximum of zero or less keeps the range set earlier.
    if (maximum > 0) {
        FProgressMax = maximum;
        // The bar works with int, so a file of 3000000000 bytes gets a bar that ends at INT_MAX,
        // while FProgressMax keeps the full size for the text.
        FBarMax = static_cast<int>(std::min<std::int64_t>(maximum, INT_MAX));
        view.SetProgressMax(FBarMax);
        view.SetStatusText("Transfiriendo: " + IntToStr(maximum));
    }
    // The first count of a transfer shows at once.
    FWorkShown = {};
    // Drops a count left waiting by the previous file, which IdFTPWorkEnd would otherwise paint.
    FWorkPending = false;
}

void TDownloadRun::IdFTPWork(std::int64_t count)
{
    FWorkCount = count;
    // With counts at 0, 50 and 100 ms, the first is painted, the second only kept as pending, and
    // the third painted with its own value.
    if (ctx.Now() - FWorkShown >= RepaintInterval)
        ShowWork();
    else
        FWorkPending = true;
    // Runs for every count, painted or not: this is where a click on the cancel button gets in
    // during a transfer.
    ctx.ui.ProcessMessages();
}

void TDownloadRun::ShowWork()
{
    const std::int64_t count = FWorkCount;
    if (FProgressMax <= 0) {
        view.SetStatusText(IntToStr(count) + " bytes.");
    } else {
        view.SetStatusText(IntToStr(count) + " bytes de " + IntToStr(FProgressMax) + " bytes.");
        // Held within the bar's range, since the count can pass INT_MAX or the catalogue's size.
        view.SetProgress(static_cast<int>(std::clamp<std::int64_t>(count, 0, FBarMax)));
        view.SetCell(FCurrent, TDownloadView::colDownloaded,
                     FormatFloatRight(ByteCountMask, static_cast<long double>(count)));
    }
    FWorkShown = ctx.Now();
    FWorkPending = false;
}

void TDownloadRun::IdFTPWorkEnd()
{
    // The last count may come less than RepaintInterval after the previous painting; without this
    // the row would stop short of the final figure.
    if (FWorkPending)
        ShowWork();
    view.SetStatusText("Terminado");
    view.SetProgress(0);
}

// The FTP run.

TFtpDownloadRun::TFtpDownloadRun(ClientContext& ctx, TDownloadView& view, const TDownloadInputs& inputs,
                                 TFileList files)
    : TDownloadRun(ctx, view, inputs, std::move(files))
{
    IdFTP.ReadTimeout = 0;
    // The handlers capture this. IdFTP is a member, so it is destroyed before the base part whose
    // methods they call.
    IdFTP.OnStatus = [this](TIdStatus status, const std::string& text) { IdFTPStatus(status, text); };
    IdFTP.OnWorkBegin = [this](TWorkMode, std::int64_t countMax) { IdFTPWorkBegin(countMax); };
    IdFTP.OnWork = [this](TWorkMode, std::int64_t count) { IdFTPWork(count); };
    IdFTP.OnWorkEnd = [this](TWorkMode) { IdFTPWorkEnd(); };
    // A server slow to answer the goodbye never stops the window.
    IdFTP.OnWait = [&ui = ctx.ui] { ui.ProcessMessages(); };
}

TFtpDownloadRun::~TFtpDownloadRun() = default;

bool TFtpDownloadRun::CloseQuery(bool confirmed)
{
    // Without an open connection the window may close at once, with no question.
    if (!IdFTP.Connected())
        return true;
    if (!confirmed &&
        ctx.ui.MessageDlg(rsSalirCerrarConexion, MsgType::Confirmation, mbOK | mbCancel) != ModalResult::OK)
        return false;
    // The user confirmed leaving: the run stops like after the cancel button.
    if (Running())
        CancelRun();
    // Needed besides CancelRun, which is called only while a run is on: a connection can be open
    // without one.
    IdFTP.Abort();
    IdFTP.Disconnect();
    return true;
}

void TFtpDownloadRun::StopTransfer()
{
    IdFTP.Abort();
    IdFTP.Disconnect();
}

bool TFtpDownloadRun::OpenTransfer(const TFileItem& item)
{
    const int account = FProgram->Codigo;
    IdFTP.Host = FProgram->FtpBase;
    // CodigoN replaces the name alone; the password still comes from the account's row.
    IdFTP.Username = FUserName.empty() ? FAccounts[account] : FUserName;
    IdFTP.Password = FPasswords[account];
    IdFTP.Port = FProgram->FtpPort;
    // These limits cover the connection and the change of folder; the read limit is lifted once
    // both are done.
    IdFTP.ConnectTimeout = ctx.Timeouts.Server;
    IdFTP.ReadTimeout = ctx.Timeouts.Server;
    IdFTP.ReplyTimeout = ctx.Timeouts.Server;
    try {
        IdFTP.Connect();
    } catch (const std::exception& error) {
        // A cancel during Connect drops the connection and makes it raise; the user who asked for
        // that gets no error box.
        if (!FCancelled)
            ctx.ui.MessageDlg(FormatText(rsErrorConexionServidor, {IdFTP.Host + ": " + error.what()}), MsgType::Error,
                              mbOK);
        return false;
    }
    // With an empty path the file is fetched from the folder the login gives.
    if (!item.Path.empty()) {
        try {
            IdFTP.ChangeDir(item.Path);
        } catch (const std::exception&) {
            if (!FCancelled)
                ctx.ui.MessageDlg(FormatText(rsErrorConexionServidor, {". No se encuentra el directorio"}),
                                  MsgType::Error, mbOK);
            return false;
        }
    }
    // The transfer waits for data without limit; only a cancel ends a stall.
    IdFTP.ReadTimeout = 0;
    return true;
}

bool TFtpDownloadRun::Transfer(const TFileItem& item, TDownloadSink& sink)
{
    // Whatever keeps the file from arriving whole shows nothing here (the
    // server's refusal, a dropped connection, a file that cannot be made or
    // written in the folder): the verification calls it incomplete.
    try {
        sink.Open();
        IdFTP.Get(item.FileName, sink.Writer());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool TFtpDownloadRun::PutInPlace(TDownloadSink& sink)
{
    // A file that cannot be put in place is one more quiet retrieval failure.
    try {
        sink.Commit();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TFtpDownloadRun::ShowTransferFailure(const std::string& dest, const std::string&)
{
    // Transfer and PutInPlace keep their own exceptions, so this box follows only what raises in
    // the other steps between the start and the end report.
    ctx.ui.MessageDlg(FormatText(rsNoEliminarFichero, {dest}), MsgType::Error, mbOK);
}

void TFtpDownloadRun::CloseTransfer()
{
    IdFTP.Disconnect();
}

// The HTTP run.

TWebDownloadRun::TWebDownloadRun(ClientContext& ctx, TDownloadView& view, const TDownloadInputs& inputs,
                                 TFileList files)
    : TDownloadRun(ctx, view, inputs, std::move(files))
{}

TWebDownloadRun::~TWebDownloadRun() = default;

bool TWebDownloadRun::AccountMissing() const
{
    return !FProgram || FProgram->Codigo >= FAccounts.Count();
}

void TWebDownloadRun::PrepareCheck(const std::string& dest, TFileItem& item)
{
    // Only a present copy with no digest of its own, at a direct address, needs the lookup. The
    // digest is stored in the listed item itself, so it also serves the verification of a transfer
    // that follows and is not looked up again on Retry.
    if (!FileExists(dest) || !item.MD5.empty() || !item.IsHttp())
        return;
    // Held in the member and not in a local, so that StopTransfer can reach the request and
    // disconnect it.
    FIo = std::make_unique<TCGIFileIo>(ctx, nullptr, TConnectionErrors::Show);
    try {
        const std::string text = FIo->GetText(IncludeSlash(item.Path) + item.FileName + ".md5", DigestReplyLimit);
        // An MD5 written in hexadecimal has 32 characters. A reply of another length leaves the
        // item without a digest, and EndsBeforeTransfer then lets the file be fetched.
        if (text.size() == 32)
            item.MD5 = text;
    } catch (const std::exception&) {
        // without a companion the file is fetched again
    }
    FIo.reset();
}

// Between requests FIo is empty and there is nothing to disconnect; FCancelled alone then ends the
// run.
void TWebDownloadRun::StopTransfer()
{
    // Disconnecting the live client makes its transfer fail at once.
    if (FIo)
        FIo->Connection->Disconnect();
}

bool TWebDownloadRun::OpenTransfer(const TFileItem&)
{
    // Each file gets a new client, with its events connected before Transfer starts so that the
    // first status is shown too.
    FIo = std::make_unique<TCGIFileIo>(ctx, nullptr, TConnectionErrors::Show);
    HttpClient& http = *FIo->Connection;
    http.OnStatus = [this](TIdStatus status, const std::string& text) { IdFTPStatus(status, text); };
    http.OnWorkBegin = [this](TWorkMode, std::int64_t countMax) { IdFTPWorkBegin(countMax); };
    http.OnWork = [this](TWorkMode, std::int64_t count) { IdFTPWork(count); };
    http.OnWorkEnd = [this](TWorkMode) { IdFTPWorkEnd(); };
    return true;
}

bool TWebDownloadRun::Transfer(const TFileItem& item, TDownloadSink& sink)
{
    // A failure raises: its message is shown after the file's step.
    const std::string location = IncludeSlash(item.Path) + item.FileName;
    if (item.IsHttp())
        FIo->DownloadUrl(location, sink);
    else
        FIo->DownloadProgram(location, sink);
    // An empty or two-byte status reply left no file.
    return sink.HasFile();
}

void TWebDownloadRun::ShowTransferFailure(const std::string&, const std::string& message)
{
    ctx.ui.MessageDlg("Error en la descarga del fichero " + message, MsgType::Error, mbOK);
}

void TWebDownloadRun::CloseTransfer()
{
    // Destroys the client together with the handlers that capture this, leaving FIo empty for
    // StopTransfer.
    FIo.reset();
}
