#pragma once

#include "client/ClientContext.h"
#include "client/DownloadControl.h"
#include "client/DownloadRun.h"
#include "platform/net/NetEvents.h"
#include "platform/ui/WorkDialog.h"

#include <QIcon>

#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QStatusBar;
class QTableWidget;
class QToolButton;

// The controls that both download forms carry under the same names.
struct TDownloadControls {
    QLineEdit* edDirectory = nullptr;
    QToolButton* sbdir = nullptr;
    QToolButton* btnIniStop = nullptr;
    QTableWidget* sgFiles = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
};

template <class Form> TDownloadControls DownloadControlsOf(Form& form)
{
    return {form.edDirectory, form.sbdir, form.btnIniStop, form.sgFiles, form.StatusBar1, form.ProgressBar1};
}

// What the FTP and HTTP download windows share: the folder and the file grid,
// the start/stop button and the keys, the status bar. The run itself (the
// download loop, the file step, the verification, the progress texts and the
// reports) is the core's TDownloadRun, which shows itself through this
// window as its view; each window makes the run of its kind from the inputs
// and the files it is made with.
//
// While the run is on the stack nothing closes the window; it closes when
// the run returns.
class TDownloadFrame : public WorkDialog, protected TDownloadView {
    Q_OBJECT

public:
    ~TDownloadFrame() override;

    // What the main window uses after making the window with the run's
    // inputs and files: the folder, before showing it; then, once it has
    // closed, the folder again (the user may have changed it) and the outcome.
    void SetDirectory(const std::string& folder);
    std::string GetDirectory() const;
    TDownloadRun& DownloadRun() { return *FRun; }
    const TDownloadRun& DownloadRun() const { return *FRun; }
    bool GetCompleted() const { return FRun->GetCompleted(); }
    bool GetLastFileVerified() const { return FRun->GetLastFileVerified(); }

    // Handlers.
    void BitBtnCancelarClick();
    void edDirectoryDblClick();
    // Esc and Enter by run state; other keys do nothing. True when handled.
    bool FormKeyPress(int key);
    // Whether the window may close now; at the session's end it may.
    bool FormCloseQuery();
    void IdFTPStatus(TIdStatus status, const std::string& text) { FRun->IdFTPStatus(status, text); }
    void IdFTPWorkBegin(std::int64_t maximum) { FRun->IdFTPWorkBegin(maximum); }
    void IdFTPWork(std::int64_t count) { FRun->IdFTPWork(count); }
    void IdFTPWorkEnd() { FRun->IdFTPWorkEnd(); }

    // State that tests and the benchmark look at.
    bool Running() const { return IsRunning(); }
    bool Cancelled() const { return FRun->Cancelled(); }
    int RunTag() const { return FRun->RunTag(); }
    int Current() const { return FRun->Current(); }
    std::string StatusText() const;

protected:
    TDownloadFrame(ClientContext& context, QWidget* owner);

    // Places the controls, takes the window's run and fills the grid with
    // its files; the window calls it right after setting up its form.
    void FormCreate(const TDownloadControls& controls, TDownloadRun& run);

    // The main window's services: boxes, servers, time-outs, clock.
    ClientContext& Context;
    // The form's shared controls (not the context's Ui service).
    TDownloadControls Controls;

    // The view of the run.
    void SetCell(int row, int column, const std::string& text) override;
    void SelectRow(int row) override;
    void SetStatusText(const std::string& text) override;
    void SetProgressMax(int maximum) override;
    void SetProgress(int position) override;
    void SetStartButton(bool idle) override;
    std::string Directory() const override { return GetDirectory(); }

    // Qt's own Esc, Enter and close handling give way to the key table and
    // the close query.
    void EscapePressed() override { FormKeyPress(Qt::Key_Escape); }
    void EnterPressed() override { FormKeyPress(Qt::Key_Return); }
    bool CloseQuery() override { return FormCloseQuery(); }
    // The session's end cancels a run as the user's confirmed cancel does.
    void EndSession() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One row per file (at least one), written by the run.
    void FillGrid();
    // Does what the key and button table decided.
    void Act(TRunAction action);

    TDownloadRun* FRun = nullptr;
    QLabel* FStatusPanel = nullptr;
    std::array<QIcon, 2> imglist; // 0 the stop image, 1 the start image
};
