#pragma once

#include <string>
#include <vector>

// The desktop's default applications (GIO), standing in for the Windows
// shell's file associations.

// The arguments of a desktop entry's Exec line with its field codes filled
// in: %f and %F by file, %u and %U by uri, "%%" by "%"; %i, %c, %k and the
// deprecated codes are dropped (a token made of nothing else goes away).
// When fileToken is given it receives the index of the first token that took
// the file or uri, or -1.
std::vector<std::string> ExpandDesktopExec(const std::string& exec, const std::string& file, const std::string& uri,
                                           int* fileToken = nullptr);

// The default handler of a URI scheme ("http", "mailto") or a content type
// ("text/html") as a Windows-style command line whose file or URL argument
// is "%1"; the empty text when the desktop has none.
std::string DefaultHandlerCommandForScheme(const std::string& scheme);
std::string DefaultHandlerCommandForType(const std::string& contentType);

// Results of ShellOpen and ShellOpenUri: 0 when the handler was started, the
// errno of a failed start (StartRefusedAtSessionEnd once the session's end
// has begun), or NoAssociation.
constexpr int ShellOk = 0;
constexpr int NoAssociation = -1;

// Opens a file with the default application of its content type; a non-empty
// params goes to the application as one more argument right after the file.
int ShellOpen(const std::string& fileName, const std::string& params);
// Opens a URI with the default handler of its scheme.
int ShellOpenUri(const std::string& uri);
