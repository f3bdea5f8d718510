#include "platform/ui/SessionEnd.h"

#include "platform/SessionStop.h"
#include "platform/ui/WorkDialog.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {

// Begin has run; the end itself is known earlier, from the signal on.
bool begun = false;
// The pending last step; Reset drops it.
QPointer<QTimer> finishStep;

// Work windows end their work; every other dialog is rejected, which is the
// answer of its Esc or close button.
void closeDialogs()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (auto* work = qobject_cast<WorkDialog*>(window))
            work->EndSession();
        else if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
    }
}

void finish(const QPointer<QWidget>& mainWindow)
{
    // Before the program's message loop runs, exit() would be forgotten by
    // the exec() that follows: the step waits for it.
    if (QThread::currentThread()->loopLevel() == 0) {
        finishStep->start(10);
        return;
    }
    delete finishStep.data();
    if (mainWindow)
        mainWindow->close();
    // exit(), not quit(): quit() would first send every window a close
    // request, and a close query may ask.
    QCoreApplication::exit(0);
}

} // namespace

namespace SessionEnd {

void Begin(QWidget* mainWindow)
{
    const bool started = begun;
    begun = true;
    RequestSessionStop();
    closeDialogs();
    if (started)
        return;
    // From the loop, after the closes above have been taken in: the dialogs'
    // own loops end first, then the handlers that opened them return.
    finishStep = new QTimer(QCoreApplication::instance());
    finishStep->setSingleShot(true);
    QObject::connect(finishStep, &QTimer::timeout, [window = QPointer<QWidget>(mainWindow)] { finish(window); });
    finishStep->start(0);
}

void Reset()
{
    delete finishStep.data();
    begun = false;
    ResetSessionStop();
}

} // namespace SessionEnd
