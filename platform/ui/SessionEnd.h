#pragma once

class QWidget;

// The end of the desktop session (SIGTERM at log-out or shut-down): the
// program ends at once, as if the user had closed it, and nothing waits on
// the user. Whether it has begun is asked of its one owner,
// SessionStopRequested() (platform/SessionStop.h), set from the signal on.
//
// Begin, on the user-interface thread (it also requests the session's stop,
// so nothing new starts from then on):
// - closes every open box and modal window with its "no/cancel" answer; a
//   box asked afterwards gets that answer without being shown (QtUi);
// - tells every work window to end its work as after a confirmed cancel, or
//   to close when idle (WorkDialog::EndSession);
// - then, from the message loop, closes the main window and ends every
//   message loop, so each handler on the stack returns through its normal
//   path and the program's usual end (settings included) follows. A message
//   loop entered after that returns at once.
namespace SessionEnd {

// Starts the end (again: closes what was opened since). mainWindow may be
// null before it exists.
void Begin(QWidget* mainWindow);
// Back to a running session: for tests, which end many sessions in one process.
void Reset();

} // namespace SessionEnd
