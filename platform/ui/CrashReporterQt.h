#pragma once

#include "platform/system/CrashReporter.h"
#include "platform/ui/QtUi.h"

#include <QApplication>
#include <QDialog>

class QPlainTextEdit;

// The program's application object: an exception that escapes an event
// handler is handed to the crash reporter instead of crossing Qt's event
// dispatch. Making it installs the crash window as the reporter's chooser,
// the terminate handler and the fatal-signal handlers. ui is the program's
// Ui service, made before the application (the typed fields' start takes
// it) and outliving it.
class CrashApplication : public QApplication {
public:
    CrashApplication(int& argc, char** argv, QtUi& ui);
    ~CrashApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Makes the crash window, asking through the program's Ui, the reporter's chooser.
    void InstallCrashWindow();

private:
    QtUi& ui_;
};

// The crash window: what happened, where the report went, and the choice to
// send the report by mail, continue, restart or close. Closing the window
// continues.
class CrashDialog : public QDialog {
public:
    // ui: where the window's own error boxes go.
    CrashDialog(IMEException& exc, Ui& ui, QWidget* parent = nullptr);

    TExceptAction Action() const { return action_; }

private:
    void Choose(TExceptAction action);
    void SendMail();

    IMEException& exc_;
    Ui& ui_;
    TExceptAction action_ = TExceptAction::ContinueApplication;
};

// Shows the crash window modally and returns the user's choice.
TExceptAction ShowCrashDialog(IMEException& exc, Ui& ui);
