/*
 * Chooses the folder that a download or a self-update goes to, and works out what can be opened
 * after a run and with which parameter. Entering a folder changes the current folder of the whole
 * process, so relative paths used afterwards resolve from there. The two folder rules leave that
 * change in force, whereas LaunchParameter goes back to where it started.
 */
#include "client/DownloadFolder.h"

#include "base/aplicacion.h"
#include "base/cadenas.h"
#include "client/HandlerIni.h"
#include "platform/SysUtils.h"
#include "platform/data/StringList.h"
#include "platform/system/NetworkMounts.h"
#include "platform/text/TextCodec.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// The full path of an existing folder as the system reports it; entering it
// makes it the process's current folder.
bool EnterFolder(const std::string& folder, std::string& fullPath)
{
    std::error_code error;
    std::filesystem::current_path(folder, error);
    if (error)
        return false;
    // Read back after entering, which resolves ".." and relative parts: with app a plain folder,
    // /opt/app/../DESCARGAS comes out as /opt/DESCARGAS.
    fullPath = std::filesystem::current_path(error).string();
    return !error;
}

bool UnderFolder(const std::string& path, const std::string& folder)
{
    // The separator keeps sibling names apart: a mount at /mnt/red covers /mnt/red/app but not
    // /mnt/red2/app.
    const std::string base = IncludeBackslash(folder);
    return path == folder || path.starts_with(base);
}

std::string TempFolder()
{
    // TEMP wins over TMPDIR, and a variable set to an empty text counts as unset.
    for (const char* name : {"TEMP", "TMPDIR"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return {};
}

} // namespace

std::string DownloadsBeside(const std::string& folder)
{
    return IncludeBackslash(folder) + "../DESCARGAS";
}

TDownloadFolder EnterDownloadFolder(const std::string& lastFolder)
{
    TDownloadFolder folder;
    std::string& destination = folder.Destination;
    destination = GetParamValue("DIR");
    if (!destination.empty()) {
        folder.LaunchBase = destination;
    } else if (!lastFolder.empty()) {
        // LaunchBase stays empty on this path, and LaunchParameter returns no parameter for an
        // empty base.
        destination = lastFolder;
    } else {
        destination = DownloadsBeside(ProgramDir());
        folder.LaunchBase = destination;
        // The folder beside the program only when the program runs from a network mount.
        bool onNetwork = false;
        for (const NetworkMount& mount : NetworkMounts())
            onNetwork = onNetwork || UnderFolder(ProgramDir(), mount.MountPoint);
        if (!onNetwork)
            destination.clear();
    }
    if (destination.empty())
        destination = TempFolder();
    destination = IncludeBackslash(destination);
    if (DirectoryExists(destination)) {
        std::string fullPath;
        // Resolved into a separate text, so a folder that exists but cannot be entered leaves the
        // chosen path in place.
        if (EnterFolder(destination, fullPath))
            destination = fullPath;
    }
    return folder;
}

TUpdateFolder EnterUpdateFolder(const std::string& givenFolder)
{
    TUpdateFolder target{givenFolder};
    if (target.Folder.empty()) {
        std::string base = GetParamValue("DIR");
        if (base.empty())
            base = ProgramDir();
        target.Folder = DownloadsBeside(base);
    }
    // The resolved path is discarded; only the change of current folder matters here. Given an
    // existing "sub", the test below looks for sub/sub and asks the user when that is missing.
    std::string entered;
    if (DirectoryExists(target.Folder))
        EnterFolder(target.Folder, entered);
    // Looked for again once entered, as it always was: a relative folder
    // then counts from inside itself.
    target.AskUser = givenFolder.empty() || !DirectoryExists(target.Folder);
    return target;
}

bool UsesWebDownload(const TFileList& files, bool httpTicked)
{
    // Items with an empty file name are passed over, and an empty list leaves the decision to
    // httpTicked.
    return httpTicked || std::any_of(files.begin(), files.end(),
                                     [](const TFileItem* item) { return !item->FileName.empty() && item->IsHttp(); });
}

std::string FileToOffer(const TFileList& files, const std::string& folder, bool completed, bool lastVerified)
{
    // Only a last file that verified in this very run is offered.
    if (!completed || !lastVerified || files.empty())
        return {};
    const std::string path = IncludeBackslash(folder) + DisplayText(files.back()->FileName);
    return FileExists(path) ? path : std::string();
}

std::string LaunchParameter(const std::string& fileName, const std::string& launchBase)
{
    // Lowercased first, so "Setup.EXE" counts as well.
    if (LowerCase(fileName).find(".exe") == std::string::npos || launchBase.empty())
        return {};
    std::error_code error;
    // Kept before EnterFolder moves the process: it is both the fallback result and the folder to
    // return to.
    const std::filesystem::path before = std::filesystem::current_path(error);
    std::string parent;
    // A base of /srv/app is entered as /srv/app/.. and, unless app is a link, read back as /srv.
    if (!EnterFolder(IncludeBackslash(launchBase) + "..", parent))
        parent = before.string();
    std::filesystem::current_path(before, error);
    return parent;
}

bool IsSafeLocalName(std::string_view name)
{
    const bool badByte = std::any_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes;
        // the cast lets accented UTF-8 names through.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f || c == '"' || c == '/';
    });
    return !name.empty() && name != "." && name != ".." && !badByte;
}
