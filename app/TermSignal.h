#pragma once

#include <functional>

class QObject;

// Turns SIGTERM (the session ending, `kill`) into a call on the
// user-interface thread, so the program can end as if the user closed it and
// keep its settings. The signal handler only writes to a pipe; the call runs
// from the event loop. Lives until owner is destroyed.
void OnTermSignal(QObject& owner, std::function<void()> action);
