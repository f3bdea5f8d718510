#pragma once

// The end of the session asked for from outside the message loop (SIGTERM).
// A request that processes no window messages while it waits never lets the
// window see that end, so the network layer asks here instead and ends such
// a request at once. Process-wide, like the signal that sets it.

// Safe to call from a signal handler: one lock-free store.
void RequestSessionStop() noexcept;
bool SessionStopRequested() noexcept;
// Back to a running session: for tests, which end many sessions in one process.
void ResetSessionStop() noexcept;
