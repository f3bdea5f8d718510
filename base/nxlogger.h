#pragma once

#include <atomic>
#include <string>

// The optional log of one run. It is on only when an argument contains
// "LOG" (any case). Its lines go to a new temporary file; at the end they
// are added to the log file beside the program, which starts afresh once it
// has grown beyond 100000 bytes. Lines from several threads are serialised,
// and the log is closed exactly once per run.

// The log is open: set by InitLog, cleared by EndLog.
extern std::atomic<bool> LogEnabled;
// Full path of the run's temporary log file.
extern std::string TempLogName;
// Full path of the log file beside the program; empty until EndLog sets it
// (set it earlier to merge elsewhere).
extern std::string FinalLogName;

// The unit's start: opens the log when the command line asks for it.
void InitLog();
// Opens the log and writes the run's first line.
void StartLog();
// Writes "<level> - <Text> <date> - <time>" when the log is open. Levels:
// 1 INFO, 2 DEBUG (never written), 3 WARN, 4 ERROR, 5 FATAL; any other code
// is INFO with "???? " before the text.
void WriteLog(int Level, const std::string& Text);
// Writes the last line, closes the log and merges it into FinalLogName.
// Later calls do nothing.
void EndLog();
// The unit's end: EndLog, then both names are emptied.
void DoneLog();
// The log file's name: the program's short name followed by ".log".
std::string LogFileName();
