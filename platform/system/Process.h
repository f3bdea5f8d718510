#pragma once

#include "platform/UniqueFd.h"

#include <cerrno>
#include <string>
#include <vector>

// Starting programs from Windows-style command lines: the line is split into
// arguments as a Windows program's start-up code splits it, and the program
// is started directly, never through a shell.

// The arguments of a command line. The first one (the program) ends at the
// first blank or tab outside double quotes, its quotes removed and its
// backslashes kept; the others follow the C runtime's rules for backslashes
// and double quotes.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// One argument written so that SplitCommandLine gives it back unchanged
// (quoted only when it must be). The program's own name cannot hold a double
// quote; QuoteProgram drops any.
std::string QuoteArgument(const std::string& argument);
std::string QuoteProgram(const std::string& program);
// The command line of a program and its arguments.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// What a start gives once the session's end has begun (platform/SessionStop.h):
// nothing is started then, and there is nothing to tell the user.
constexpr int StartRefusedAtSessionEnd = ECANCELED;

// Starts arguments[0] (searched in PATH when it holds no "/") with the given
// arguments, the caller's environment and current folder. Returns 0 or the
// errno of the failure. A started child is reaped in the background when it
// ends, so it never lingers as a zombie; the caller does not wait for it.
int StartProcess(const std::vector<std::string>& arguments);

// A program file opened once, so that the file checked is the file started:
// its bytes are read, its run bit set and it is started through File, never
// through its path again. Error is 0, or the errno of an open that failed (a
// link or a file that is not regular is refused).
struct TProgramFile {
    UniqueFd File;
    int Error = 0;
};
TProgramFile OpenProgramFile(const std::string& path);

// Starts the opened program with the given arguments (arguments[0] is only
// the name the program sees), as StartProcess does. A file without its
// owner's run bit gets it first, on the file held. Returns 0 or the errno of
// the failure (the open's own, if it failed).
int StartProcess(const TProgramFile& program, const std::vector<std::string>& arguments);

// The system's text for an errno code, without trailing blanks, line ends or
// full stops.
std::string SystemErrorText(int code);
