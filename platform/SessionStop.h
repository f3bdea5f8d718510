#pragma once

// The end of the desktop session (SIGTERM at log-out or shut-down), known
// from the signal on, before the windows have taken it in. It is the one
// owner of that end: once it is requested nothing new starts. The network
// layer fails a new request at once as a cancel, the process and shell
// starts start nothing, and a work window does not open; a request already
// running that processes no window message ends at once too. Process-wide,
// like the signal that sets it.

// Safe to call from a signal handler: one lock-free store.
void RequestSessionStop() noexcept;
bool SessionStopRequested() noexcept;
// Back to a running session: for tests, which end many sessions in one process.
void ResetSessionStop() noexcept;
