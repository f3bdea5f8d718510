#pragma once

#include "client/ClientContext.h"
#include "platform/NetTransfer.h"
#include "platform/StringList.h"
#include "platform/ui/WorkDialog.h"

#include <QIcon>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class HttpClient;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStatusBar;
class QTableWidget;
class QToolButton;
class TFileItem;
class TItemIni;

// The controls that both download forms carry under the same names.
struct TDownloadControls {
    QLineEdit* edDirectory = nullptr;
    QToolButton* sbdir = nullptr;
    QToolButton* btnIniStop = nullptr;
    QTableWidget* sgFiles = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
};

template <class Form>
TDownloadControls DownloadControlsOf(Form& form)
{
    return {form.edDirectory, form.sbdir, form.btnIniStop, form.sgFiles, form.StatusBar1, form.ProgressBar1};
}

// What the FTP and HTTP download windows share: the folder and the file grid,
// the start/stop button and the keys, the download loop with its
// Abort/Retry/Ignore question, the verification, the progress and status
// texts, and the two reports to the download server. A window keeps only the
// transfer of one file, the stop of a transfer and its close query.
//
// The run is blocking work on the window's thread; window messages are
// processed only in the progress event, before a verification and before a
// digest. While the run is on the stack nothing closes the window; it closes
// when the run returns. The window borrows the files, the program and the
// report client; it owns its account table.
class TDownloadFrame : public WorkDialog {
    Q_OBJECT

public:
    ~TDownloadFrame() override;

    // What the main window uses, in this order.
    void SetDirectory(const std::string& folder);
    void SetFiles(TStringList* files);
    std::string GetDirectory() const;
    // The run went through the whole list without a cancel or an abort.
    bool GetCompleted() const { return FCompleted; }
    // The list's last file verified "OK" in this run.
    bool GetLastFileVerified() const;

    // FTP user name that replaces the account table's (the program's CodigoN).
    std::string FUserName;
    TItemIni* FProgram = nullptr;
    // The main window's client for the two reports; not owned.
    HttpClient* FReportHttp = nullptr;
    std::string FSerialNumber;

    // Handlers.
    void BitBtnCancelarClick();
    void edDirectoryDblClick();
    // Esc and Enter by run state; other keys do nothing. True when handled.
    bool FormKeyPress(int key);
    // Whether the window may close now.
    virtual bool FormCloseQuery() = 0;
    void IdFTPStatus(TIdStatus status, const std::string& text);
    void IdFTPWorkBegin(std::int64_t maximum);
    void IdFTPWork(std::int64_t count);
    void IdFTPWorkEnd();

    // State that tests and the benchmark look at.
    bool Running() const { return IsRunning(); }
    bool Cancelled() const { return FCancelled; }
    int RunTag() const { return FTag; }
    int Current() const { return FCurrent; }
    std::string StatusText() const;
    const TStringList& Accounts() const { return FAccounts; }
    const TStringList& Passwords() const { return FPasswords; }

protected:
    TDownloadFrame(ClientContext& context, QWidget* owner);

    // Builds the account table and places the controls; the window calls it
    // right after setting up its form.
    void FormCreate(const TDownloadControls& controls);

    // The transfer of one file: true when it is done (verified, or
    // cancelled), false when it failed and the question follows.
    virtual bool DownloadFile(TFileItem* item) = 0;
    // Stops the transfer in progress after a confirmed cancel.
    virtual void StopTransfer() = 0;
    // The FTP host reported with a start (empty from the HTTP window).
    virtual std::string ReportHost() const = 0;
    // The confirmed cancel: the run stops at its next check.
    void CancelRun();

    // Result text: "OK", "Error, descarga incompleta", "Error, MD5 fallido".
    void VerifyFile(const std::string& path, TFileItem* item, std::string& resultText);
    // The verification after a transfer: a transfer that failed or left no
    // file never verifies, whatever the catalogue gives.
    std::string VerifyTransfer(const std::string& path, TFileItem* item, bool transferred);
    void RegisterDownloadStart(TFileItem* item, std::string& code);
    void RegisterDownloadEnd(TFileItem* item, std::int32_t bytes, const std::string& code,
                             const std::string& resultText);

    // The program's account index is not in the table.
    bool AccountMissing() const;
    // Local path of the item in the destination folder; empty (after an
    // error box) when the server's file name could leave the folder.
    std::string Destination(const TFileItem& item);
    // A present copy that verifies needs no transfer, and after a cancel
    // nothing more is fetched: true when the file's step ends here, its row
    // marked.
    bool EndsBeforeTransfer(const std::string& dest, TFileItem* item);
    void SelectCurrentRow();
    // Marks the current row: its size and "CORRECTO" when verified, else "ERROR".
    void MarkRow(const TFileItem& item, bool verified);
    // The current file verified "OK" (its row then reads "CORRECTO").
    void SetVerified(bool verified);

    void SetStatusText(const std::string& text);

    // The main window's services: boxes, servers, time-outs, clock.
    ClientContext& Context;
    TStringList* FFiles = nullptr;
    TStringList FAccounts{true};
    TStringList FPasswords{true};
    int FCurrent = -1;
    bool FCancelled = false;
    bool FCompleted = false;
    TDownloadControls ui;

    // Qt's own Esc, Enter and close handling give way to the key table and
    // the close query.
    void EscapePressed() override { FormKeyPress(Qt::Key_Escape); }
    void EnterPressed() override { FormKeyPress(Qt::Key_Return); }
    bool CloseQuery() override { return FormCloseQuery(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetStartButton(bool idle);
    void DownloadAll();
    void SetCell(int row, int column, const std::string& text);
    // Puts the last count into the status text, the bar and the grid.
    void ShowWork();

    int FTag = 0; // the start/stop button's state: 0 idle, 1 running
    std::int64_t FProgressMax = 100;
    std::int64_t FWorkCount = 0;
    std::chrono::steady_clock::time_point FWorkShown;
    bool FWorkPending = false;
    std::vector<bool> FVerified;
    QLabel* FStatusPanel = nullptr;
    std::array<QIcon, 2> imglist; // 0 the stop image, 1 the start image
};
