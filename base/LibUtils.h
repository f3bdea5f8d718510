#pragma once

#include "platform/crypto/Base64.h"

#include <string>
#include <vector>

class Ui;
struct TProgramFile;

// System and shell routines: starting a program, the browser command keys,
// opening a web address or a file, work folders, the folder picker, Base64,
// and the two file routines of the program log. They keep no state; those
// that meet a failure the user must see show their own Spanish message box
// through the Ui service they are given, and return normally.

// Logs the command at INFO and starts it (Windows-style command line, never
// through a shell) without waiting for it. A failure shows
// "CreateProcess. Error: <code> <system text>". Once the session's end has
// begun this, and every routine below that starts a program, starts nothing
// and shows nothing.
void RunCommand(Ui& ui, const std::string& CommandLine);

// The same for a program file opened beforehand (OpenProgramFile), given its
// arguments as they are: nothing is split back from a line, so a quote in a
// path cannot break it apart. Shown is the command line the log gives. The
// file started is Program, whatever Arguments[0] names by now; that argument
// is only the name the program sees. A program that cannot be opened, marked
// runnable or started shows the same message.
void RunCommand(Ui& ui, const std::string& Shown, const TProgramFile& Program,
                const std::vector<std::string>& Arguments);

// Default value of a key below HKEY_CLASSES_ROOT / HKEY_CURRENT_USER, or the
// empty text.
std::string RegReadClassesRoot(const std::string& Key);
std::string RegReadCurrentUser(const std::string& Key);

// The browser command with the URL filled in: every "%1" of Browser takes the
// URL, else it is appended after a blank. The URL always stays one argument:
// quoted unless the placeholder already stands in quotes, its double quotes
// written as "%22".
std::string BrowserCommandLine(const std::string& Browser, const std::string& Url);

// Opens an http or https address in the user's browser. Any other scheme is
// refused with an error box and starts nothing.
void OpenInBrowser(Ui& ui, const std::string& Url);

// Opens a file with the desktop's default program for its type; Params, when
// given, goes to that program as one more argument.
void OpenWithAssociation(Ui& ui, const std::string& FileName, const std::string& Params);

// A folder to work in: the user's temporary folder followed by SubDir, or the
// home folder followed by SubDir when the temporary folder is the program's
// own; SubDir alone when the folder cannot be made.
std::string GetWorkDirectory(const std::string& SubDir);

// Asks the user for a folder ("Seleccione el directorio" when Title is
// empty). True, with Dir set, when the user chose one; Dir keeps its value
// otherwise. Owner is the asking window, if any.
bool BrowseForDirectory(Ui& ui, std::string& Dir, const void* Owner, const std::string& Title);

// Base64Encode(Text): the platform's one Base64 (standard alphabet, "="
// padding, no breaks), declared in platform/crypto/Base64.h.

// A new empty file (mode 0600) in the user's temporary folder, named from
// the first three characters of Prefix (of "nxtemp" when empty) and ending in
// ".tmp"; its full path, or the empty text when it cannot be made.
std::string MakeTempFileName(const std::string& Prefix);

// Appends Source's lines to Target (made when missing), each ended by CR LF.
// Nothing happens when Source is missing; errors are not reported.
void AppendTextFile(const std::string& Source, const std::string& Target);
