#pragma once

#include "client/DownloadFolder.h"
#include "client/DownloadRun.h"

#include <string>

class HttpClient;
class TItemIni;

// What the download button decides around its window, without the window:
// before it, the folder, the window and the run's inputs; after it, the
// offer to open the downloaded file. The main window reads its controls and
// its session, calls these and shows what they give.

// What the main window read when its download button was pressed.
struct TDownloadRequest {
    // The selected program; borrowed, never null.
    TItemIni* Program = nullptr;
    // The serial edit's text as it stands, and whether the list is the
    // demonstration list.
    std::string SerialNumber;
    bool DemoMode = false;
    // The session's client for the two reports; not owned.
    HttpClient* ReportHttp = nullptr;
    // The folder of the last file opened after a download (DIRDOWNLOAD).
    std::string RememberedFolder;
    // The HTTP box (cbhttp) is ticked.
    bool HttpTicked = false;
};

// What the main window shows for a request.
struct TDownloadLaunch {
    TDownloadFolder Folder;
    // The HTTP window rather than the FTP one.
    bool WebWindow = false;
    // The FTP user is the program's CodigoN; no serial number is reported
    // for the demonstration list.
    TDownloadInputs Inputs;
};

// Chooses the folder (entering it when it exists, see EnterDownloadFolder),
// the window and the run's inputs.
TDownloadLaunch PrepareDownload(const TDownloadRequest& request);

// How the window's run ended, as the main window reads it back.
struct TDownloadRunEnd {
    // The destination folder as the user left it.
    std::string Directory;
    // The run went through the whole list without a cancel or an abort.
    bool Completed = false;
    // The list's last file verified "OK" in this run.
    bool LastFileVerified = false;
};

// What follows a run: a question, and what a Yes opens and remembers.
struct TDownloadOffer {
    // The Yes/No question; empty when nothing is offered.
    std::string Question;
    // The downloaded file to open; its parameter string comes from
    // OfferParameter, on Yes only.
    std::string Path;
    // The folder to remember on Yes: the file's, ending in a separator.
    std::string FolderToRemember;
};

// The list's last file, when the run completed, that file verified in it
// and it lies in the folder read back.
TDownloadOffer OfferAfterDownload(const TDownloadLaunch& launch, const TDownloadRunEnd& end);

// The parameter string the offered file is opened with (see
// LaunchParameter). Worked out once the user said Yes, since it enters the
// launch folder as it is then.
std::string OfferParameter(const TDownloadLaunch& launch);
