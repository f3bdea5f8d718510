#pragma once

#include "client/HandlerIni.h"

#include <string>
#include <string_view>

// Where the download button sends a program's files, and what follows a
// completed run. Plain rules over the launch parameters, the program's
// folder, the network mounts and the environment.

struct TDownloadFolder {
    // The folder handed to the download window: a full path when it exists
    // (entering it makes it the process's current folder), else as chosen;
    // it ends in a separator.
    std::string Destination;
    // Whose parent an installer is told about when opened; empty: no parameter.
    std::string LaunchBase;
};

// The DIR launch parameter first (also the launch base); then lastFolder
// (the folder of the last file opened after a download); then the
// "DESCARGAS" folder beside the program's folder when the program runs from
// a network mount (the launch base whether or not it is used); then TEMP or
// TMPDIR.
TDownloadFolder DownloadDestination(const std::string& lastFolder);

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
