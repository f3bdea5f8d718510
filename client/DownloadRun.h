#pragma once

#include "client/HandlerIni.h"
#include "platform/data/StringList.h"
#include "platform/net/FtpClient.h"
#include "platform/net/NetEvents.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ClientContext;
class HttpClient;
class TCGIFileIo;
class TDownloadSink;

// What a download run shows. The download window implements it on its
// controls; tests implement it on plain values.
class TDownloadView {
public:
    virtual ~TDownloadView() = default;

    // Grid columns: 0 the file, 1 its size, 2 the bytes downloaded, 3 the
    // verification mark. Rows follow the list of files.
    enum Column { colFile = 0, colSize = 1, colDownloaded = 2, colVerified = 3 };
    virtual void SetCell(int row, int column, const std::string& text) = 0;
    // Selects the row and brings it into sight.
    virtual void SelectRow(int row) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // The progress bar's range is 0..maximum; the run never sets a position
    // beyond it.
    virtual void SetProgressMax(int maximum) = 0;
    virtual void SetProgress(int position) = 0;
    // The start/stop button: "&Iniciar" when idle, "&Cancelar" while running.
    virtual void SetStartButton(bool idle) = 0;
    // The destination folder as the window shows it now.
    virtual std::string Directory() const = 0;
};

// What the main window hands a download run when it makes it.
struct TDownloadInputs {
    // The program whose files are fetched; borrowed, never null.
    TItemIni* Program = nullptr;
    // FTP user name that replaces the account table's (the program's CodigoN).
    std::string UserName;
    // The main window's client for the two reports; not owned. None: no reports.
    HttpClient* ReportHttp = nullptr;
    // Reported with every start; empty in the demonstration mode.
    std::string SerialNumber;
};

// How a file's transfer ended, decided once after it returned: a cancel
// asked for at any moment before the file is put in place counts.
enum class TTransferOutcome { Completed, Cancelled, Failed };

// What the verification of a file found. Cancelled: a cancel came while its
// digest was read from disk, which stopped it; the file counts as cancelled.
enum class TVerification { Ok, Incomplete, Md5Failed, Cancelled };

// The text a verification is shown and reported with: "OK", "Error, descarga
// incompleta", "Error, MD5 fallido".
std::string VerificationText(TVerification verification);

// The download of one program's files into a folder, with the
// Abort/Retry/Ignore question after a failed file, the verification against
// the catalogue, the progress texts and the two reports to the download
// server. The FTP and HTTP runs differ only in the steps of a file's
// transfer; the file step itself (DownloadFile) is one.
//
// The run is blocking work on the caller's thread; window messages are
// processed (through the context's Ui) only in the progress event, before a
// verification and before a digest. The run borrows the files, the program
// and the report client.
class TDownloadRun {
public:
    virtual ~TDownloadRun();
    TDownloadRun(const TDownloadRun&) = delete;
    TDownloadRun& operator=(const TDownloadRun&) = delete;

    // What the run was made with.
    TDownloadInputs Inputs() const;
    const TFileList& Files() const { return FFiles; }
    // Writes the files' rows into the view.
    void ShowFiles();
    // Fetches every file in order until the end of the list, a cancel or an
    // Abort. Asks nothing before it starts: the window checks the folder.
    void DownloadAll();
    // The folder does not exist: says so and gives false.
    bool CheckDirectory();
    // The start/stop button during a run: asks the cancel question and, when
    // confirmed, cancels. True when the run was cancelled.
    bool ConfirmCancel();
    // Cancels as the user does after confirming: the transfer at work stops
    // at once, no further file is fetched, no question follows.
    void CancelRun();
    // Whether the window may close now (it asks when a connection is open).
    // confirmed: leaving is already decided (the session ends); nothing is
    // asked and an open connection is dropped.
    virtual bool CloseQuery(bool confirmed = false) { return true; }

    // Progress events of the transfer (the network layer's, by their names).
    void IdFTPStatus(TIdStatus status, const std::string& text);
    void IdFTPWorkBegin(std::int64_t maximum);
    void IdFTPWork(std::int64_t count);
    void IdFTPWorkEnd();

    // The run went through the whole list without a cancel or an abort.
    bool GetCompleted() const { return FCompleted; }
    // The list's last file verified "OK" in this run.
    bool GetLastFileVerified() const;
    bool Running() const { return FRunning; }
    bool Cancelled() const { return FCancelled; }
    // 0 until the run starts, 1 from then on (a window runs once).
    int RunTag() const { return FTag; }
    int Current() const { return FCurrent; }
    const TStringList& Accounts() const { return FAccounts; }
    const TStringList& Passwords() const { return FPasswords; }

    // The file at path against its catalogue entry: the size first, then the
    // digest: streamMd5 when given (the digest taken while the file was
    // written), else the file's, read from disk while the window keeps
    // processing its messages; a cancel confirmed meanwhile stops the reading
    // within Md5ProgressInterval and gives Cancelled. The file is never changed.
    TVerification Verify(const std::string& path, const TFileItem& item, const std::string& streamMd5 = {});
    // The same, as the text it is shown and reported with.
    void VerifyFile(const std::string& path, TFileItem* item, std::string& resultText,
                    const std::string& streamMd5 = {});
    // The verification after a transfer, as it ended: only a completed one
    // (its file put in place) can verify, whatever the catalogue gives.
    TVerification VerifyTransfer(const std::string& path, const TFileItem& item, TTransferOutcome ended,
                                 const std::string& streamMd5 = {});

    // The file step: true when the file is done (verified, or cancelled),
    // false when it failed and the question follows.
    bool DownloadFile(TFileItem* item);

protected:
    TDownloadRun(ClientContext& ctx, TDownloadView& view, const TDownloadInputs& inputs, TFileList files);

    // The steps of one file's transfer.
    // The program's account index does not pass this transfer's gate.
    virtual bool AccountMissing() const;
    // Before a present copy is checked (the HTTP run's companion digest).
    virtual void PrepareCheck(const std::string& dest, TFileItem& item);
    // Gets the connection ready for the item; false after an error box.
    virtual bool OpenTransfer(const TFileItem& item) = 0;
    // Moves the file's bytes into sink, which it opens first and never
    // commits. True when they all arrived, false when the transfer failed
    // quietly (the verification then says so); raises when the failure must
    // be shown.
    virtual bool Transfer(const TFileItem& item, TDownloadSink& sink) = 0;
    // Puts a completed transfer's file in place: true, false when that failed
    // quietly; raises when the failure must be shown.
    virtual bool PutInPlace(TDownloadSink& sink);
    // The box for a failure raised from the start of the transfer to the end
    // report (never after a cancel).
    virtual void ShowTransferFailure(const std::string& dest, const std::string& message) = 0;
    // Ends the connection of the file's step, whatever happened.
    virtual void CloseTransfer() = 0;
    // Stops the transfer in progress after a confirmed cancel.
    virtual void StopTransfer() = 0;
    // The FTP host reported with a start (empty for HTTP).
    virtual std::string ReportHost() const = 0;

    void RegisterDownloadStart(TFileItem* item, std::string& code);
    void RegisterDownloadEnd(TFileItem* item, std::int32_t bytes, const std::string& code,
                             const std::string& resultText);
    // Local path of the item in the destination folder; empty (after an
    // error box) when the server's file name could leave the folder.
    std::string Destination(const TFileItem& item);
    // A present copy that verifies needs no transfer, and after a cancel
    // nothing more is fetched: true when the file's step ends here, its row
    // marked.
    bool EndsBeforeTransfer(const std::string& dest, TFileItem* item);
    // Marks the current row: its size and "CORRECTO" when verified, else "ERROR".
    void MarkRow(const TFileItem& item, bool verified);

    ClientContext& ctx;
    TDownloadView& view;
    // The program, borrowed: FtpBase, FtpPort, Codigo, Version.
    TItemIni* const FProgram;
    // FTP user name that replaces the account table's (the program's CodigoN).
    const std::string FUserName;
    // The main window's client for the two reports; not owned. None: no reports.
    HttpClient* const FReportHttp;
    const std::string FSerialNumber;
    // In download order; borrowed.
    const TFileList FFiles;
    TStringList FAccounts{true};
    TStringList FPasswords{true};
    int FCurrent = -1;
    bool FCancelled = false;

private:
    // The transfer's one outcome; only a completed one is put in place.
    TTransferOutcome EndTransfer(bool arrived, TDownloadSink& sink);
    // A session's end the run has not yet taken in cancels it, as the user's
    // cancel does; true when it did.
    bool CancelledBySessionEnd();
    // Puts the last count into the status text, the bar and the grid.
    void ShowWork();

    bool FCompleted = false;
    bool FRunning = false;
    int FTag = 0; // the start/stop button's Tag: set to 1 when the run starts, never back
    int FBarMax = 100;
    std::int64_t FProgressMax = 100;
    std::int64_t FWorkCount = 0;
    std::chrono::steady_clock::time_point FWorkShown;
    bool FWorkPending = false;
    std::vector<bool> FVerified;
};

// The run of the FTP window: each file from the FTP server its catalogue
// entry names, with the account of the program's index.
class TFtpDownloadRun final : public TDownloadRun {
public:
    TFtpDownloadRun(ClientContext& ctx, TDownloadView& view, const TDownloadInputs& inputs, TFileList files);
    ~TFtpDownloadRun() override;

    // With a connection open, asks the cancel question; a confirmed close
    // stops the run like the cancel button.
    bool CloseQuery(bool confirmed = false) override;

    // The FTP component; its events run the progress handlers.
    FtpClient IdFTP;

protected:
    bool OpenTransfer(const TFileItem& item) override;
    bool Transfer(const TFileItem& item, TDownloadSink& sink) override;
    bool PutInPlace(TDownloadSink& sink) override;
    void ShowTransferFailure(const std::string& dest, const std::string& message) override;
    void CloseTransfer() override;
    void StopTransfer() override;
    std::string ReportHost() const override { return IdFTP.Host; }
};

// The run of the HTTP window: each file from its direct address or through
// the file server's program script.
class TWebDownloadRun final : public TDownloadRun {
public:
    TWebDownloadRun(ClientContext& ctx, TDownloadView& view, const TDownloadInputs& inputs, TFileList files);
    ~TWebDownloadRun() override;

protected:
    // Only the size of the account table gates the HTTP run.
    bool AccountMissing() const override;
    // A present file without a digest at a direct address takes the digest
    // of its ".md5" companion, when that holds exactly 32 characters.
    void PrepareCheck(const std::string& dest, TFileItem& item) override;
    bool OpenTransfer(const TFileItem& item) override;
    bool Transfer(const TFileItem& item, TDownloadSink& sink) override;
    void ShowTransferFailure(const std::string& dest, const std::string& message) override;
    void CloseTransfer() override;
    void StopTransfer() override;
    std::string ReportHost() const override { return {}; }

private:
    // The client of the request in progress; empty between requests.
    std::unique_ptr<TCGIFileIo> FIo;
};
