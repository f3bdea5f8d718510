#pragma once

// Best-effort reports of fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT). The handler does only what a signal handler may: it appends a
// short report with the signal, the time and the call stack to the crash
// reporter's report file (and to stderr), then lets the signal end the
// process as it would have. Nothing else (handlers, log, window) runs.

// Installs the handlers, taking the report file from CrashSettings() now.
void InstallFatalSignalHandlers();
