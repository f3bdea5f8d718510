#pragma once

#include "client/HandlerIni.h"

#include <string>
#include <string_view>

// Where the download button sends a program's files and the self-update
// its installer, and what follows a completed run. Plain rules over the
// launch parameters, the program's folder, the network mounts and the
// environment. The two folder rules differ on purpose; both may look for
// "DESCARGAS" beside a folder.

// The "DESCARGAS" folder beside folder (in its parent), as a path through
// folder; no separator at its end.
std::string DownloadsBeside(const std::string& folder);

struct TDownloadFolder {
    // The folder handed to the download window: a full path when it exists
    // (entering it makes it the process's current folder), else as chosen;
    // it ends in a separator.
    std::string Destination;
    // Whose parent an installer is told about when opened; empty: no parameter.
    std::string LaunchBase;
};

// The download button's rule. The DIR launch parameter first (also the
// launch base); then lastFolder (the folder of the last file opened after a
// download); then the folder beside the program's when the program runs
// from a network mount (the launch base whether or not it is used); then
// TEMP or TMPDIR. The chosen folder, when it exists, becomes the process's
// current folder.
TDownloadFolder EnterDownloadFolder(const std::string& lastFolder);

struct TUpdateFolder {
    // Where the installer goes, unless the user picks a folder.
    std::string Folder;
    // The user picks the folder: none was given, or the given one is missing.
    bool AskUser = false;
};

// The self-update's rule. The given folder; else the folder beside DIR's,
// or beside the program's when there is no DIR. The folder, when it exists,
// becomes the process's current folder; it is handed on as written.
TUpdateFolder EnterUpdateFolder(const std::string& givenFolder);

// The HTTP window is used when ticked, or when a file of the list has a
// direct ("http") location.
bool UsesWebDownload(const TFileList& files, bool httpTicked);

// The file a run offers to open: the list's last file, in folder, when the
// run completed, that file verified "OK" in it and it is there. Empty otherwise.
std::string FileToOffer(const TFileList& files, const std::string& folder, bool completed, bool lastVerified);

// The parameter an installer is opened with: the full path of the launch
// base's parent folder (the current folder when that cannot be entered),
// for an ".exe" when there is a launch base; empty otherwise. The current
// folder is left as it was.
std::string LaunchParameter(const std::string& fileName, const std::string& launchBase);

// A file name the server gives for a file of the chosen folder: not empty,
// ".", "..", nor holding "/", a quote or a control byte (NUL among them), so
// it names one file inside the folder and stays one argument when started.
bool IsSafeLocalName(std::string_view name);
