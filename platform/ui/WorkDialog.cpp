/*
 * Keeps a dialog open under work that runs on its own thread: RunScope raises running_, closing by
 * button or reject() ends in done(), and done() drops the call while the flag is up.
 */
#include "platform/ui/WorkDialog.h"

#include "platform/SessionStop.h"

#include <QCloseEvent>
#include <QKeyEvent>

WorkDialog::WorkDialog(QWidget* parent) : QDialog(parent) {}

int WorkDialog::exec()
{
    // QDialog's own would wait in a loop for a window that never shows.
    if (SessionStopRequested())
        return QDialog::Rejected;
    return QDialog::exec();
}

void WorkDialog::setVisible(bool visible)
{
    // Hiding still passes, so a window that was already open when the session ended can go away.
    if (visible && SessionStopRequested())
        return;
    QDialog::setVisible(visible);
}

void WorkDialog::done(int result)
{
    if (running_)
        return;
    QDialog::done(result);
}

void WorkDialog::EndSession()
{
    // close() passes through closeEvent, so an override of CloseQuery can still refuse here.
    if (!running_)
        close();
}

WorkDialog::RunScope::RunScope(WorkDialog& dialog) : dialog_(dialog), wasRunning_(dialog.running_)
{
    dialog_.running_ = true;
}

WorkDialog::RunScope::~RunScope()
{
    dialog_.running_ = wasRunning_;
}

void WorkDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        EscapePressed();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        EnterPressed();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void WorkDialog::closeEvent(QCloseEvent* event)
{
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    // QDialog turns the close into reject(), which done() refuses while running.
    QDialog::closeEvent(event);
}
