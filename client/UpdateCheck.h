#pragma once

#include <functional>
#include <string>
#include <string_view>

class Ui;
struct ClientContext;

// The decisions of the self-update that need no window: the version check,
// which version is newer, where the installer may be saved, whether a
// downloaded installer may be started, and its start.

// The version text built into the program, compared with the version file's.
inline constexpr const char* kProgramVersion = "2.2";

// Version texts compare byte by byte as unsigned codes, a text sorting after
// every text it begins: true when published sorts after current.
bool IsNewerVersion(std::string_view published, std::string_view current);

// The installer's file name: the part of the update address after its last
// "/", or the whole address without one. Raises Exception for a name that
// would leave the chosen folder or name no file (empty, ".", "..") or that
// holds a quote or a control byte (NUL among them).
std::string UpdateFileName(std::string_view url);

// True when url is an https address whose host is the host of siteUrl.
bool IsHttpsFromHost(const std::string& url, const std::string& siteUrl);

// What a downloaded installer must satisfy before it is started.
struct InstallerTrust {
    // Base64 Ed25519 public key (the CLAVEPUBLICA setting); empty: the
    // installer is trusted by where it came from.
    std::string PublicKey;
    // Base64 signature of the installer's bytes (the version file's FIRMA).
    std::string Signature;
    // Base URL of the version site, whose host must have served both files.
    std::string VersionSite;
    // The address the version file was read from, and the installer's
    // requested and final addresses (after redirects).
    std::string VersionFileUrl;
    std::string InstallerUrl;
    std::string InstallerFinalUrl;
};

// Empty when the installer, an open file (-1 when it could not be opened),
// may be started; else the reason, in Spanish, why it may not.
std::string CheckInstaller(const InstallerTrust& trust, int installer);

// A downloaded installer: where it lies and where it came from.
struct TDownloadedInstaller {
    std::string Path;
    // The address asked for, and the one the redirects led to (empty when
    // the transfer does not say).
    std::string Url;
    std::string FinalUrl;
};

// What became of a downloaded installer.
enum class InstallerOutcome {
    // Started (or its start failed and was told): the program ends now.
    Started,
    // It failed the trust check: deleted, the user told why, the update
    // address opened in the browser instead.
    Refused,
    // The session ended before the start: deleted, nothing started, nothing
    // shown.
    Cancelled,
};

// Checks the installer against trust (the redirects' end counting as much
// as the address asked for); for one that passes the user is told the
// program ends, and it is given its run bit and started with RunCommand
// (its path its one argument, logged in quotes) without waiting for it.
// The file is opened once: the check, the run bit and the start all use
// that one descriptor. Boxes go to ui. The session's end
// (platform/SessionStop.h) is asked before anything is shown, after the
// check and right before the start: the session may end while a box is up,
// and then nothing starts and the installer is deleted.
InstallerOutcome StartInstaller(Ui& ui, const InstallerTrust& trust, const TDownloadedInstaller& installer);

// "Error en la actualización del programa: " and message, in an
// information box: a download of the installer that failed.
void ShowUpdateError(Ui& ui, const std::string& message);

// Downloads the installer at URL into Dir (or a folder the user picks),
// checks it against trust and starts it: the self-update window's work.
using TUpdateRunner = std::function<void(const std::string& URL, const std::string& Dir, const InstallerTrust& trust)>;

// Reads the version file at VersionURL and compares its VERSION (section
// Section) with CurrentVersion. True: up to date, the caller may go on.
// False: it must not connect; the user may have been told, the update page
// opened or RunUpdate started. AutoInstall runs the update instead of
// opening the page; UseTempDir gives it the user's work folder instead of
// none (a folder is then asked for). The request waits at most the
// context's server time-out; boxes go to its Ui service.
bool CheckProgramVersion(ClientContext& Context, const TUpdateRunner& RunUpdate, const std::string& VersionURL,
                         const std::string& CurrentVersion, const std::string& Section, bool AutoInstall,
                         bool UseTempDir);
