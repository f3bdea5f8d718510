#pragma once

#include <QDialog>

class QCloseEvent;
class QKeyEvent;

// Base of the windows that run blocking work while shown (the download
// windows, the self-update window). The work runs on the window's thread and
// pumps messages itself, so a click, Esc or the close button can arrive while
// the work is still on the stack: nothing may close the window then.
//
// - While a RunScope is alive, done() does nothing, so Esc, reject(), the
//   close button or a cancel's close request never end the dialog (or its
//   exec()) under the running work. The work's caller closes the window
//   with close() once the scope has ended.
// - Esc and Enter go to EscapePressed/EnterPressed and never reach QDialog,
//   whose default would reject or click the default button.
// - The close button asks CloseQuery first.
// Windows deriving from this are created on the stack of the handler that
// shows them, never with WA_DeleteOnClose.
class WorkDialog : public QDialog {
    Q_OBJECT
public:
    explicit WorkDialog(QWidget* parent = nullptr);

    bool IsRunning() const { return running_; }

    // Once the session's end has begun (platform/SessionStop.h) a work
    // window does not open: show() leaves it hidden and exec() returns
    // Rejected at once, so no work starts in it.
    int exec() override;
    void setVisible(bool visible) override;

    // Ignored while running.
    void done(int result) override;

    // The session ends (SessionEnd): the work stops as after the user's
    // confirmed cancel, without a question, and the window closes once the
    // work has returned; an idle window closes. The default closes an idle
    // window and lets running work end by itself.
    virtual void EndSession();

protected:
    // Marks the work as running for its lifetime, also when it ends by an
    // exception; an inner scope gives back the state it found.
    class RunScope {
    public:
        explicit RunScope(WorkDialog& dialog);
        ~RunScope();
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;

    private:
        WorkDialog& dialog_;
        bool wasRunning_;
    };

    // The window's own key table; the defaults do nothing.
    virtual void EscapePressed() {}
    virtual void EnterPressed() {}
    // Whether a close request may go on; the default allows it.
    virtual bool CloseQuery() { return true; }

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool running_ = false;
};
