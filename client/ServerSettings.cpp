/*
 * Builds the server settings from one section of an ini file, starting from the defaults in the
 * struct and replacing each member with its key's value, passwords passing through an extra
 * unprotecting step.
 */
#include "client/ServerSettings.h"

#include "platform/crypto/Protect.h"
#include "platform/files/CustomIniFile.h"

namespace {

std::string readText(const TCustomIniFile& ini, const std::string& key, const std::string& defaultValue)
{
    return ini.ReadString(ServerSettingsSection, key, defaultValue);
}

// Passwords may be written by hand in clear or pasted in the protected form.
std::string readPassword(const TCustomIniFile& ini, const std::string& key, const std::string& defaultValue)
{
    std::string value = ini.ReadString(ServerSettingsSection, key, defaultValue);
    // The test sees the default as well as a stored value, so a default written in the protected
    // form would be unprotected too.
    return IsProtectedText(value) ? UnprotectText(value) : value;
}

} // namespace

ServerSettings ReadServerSettings(const TCustomIniFile& ini)
{
    ServerSettings s;
    // Each member is passed as its own default, so it must still hold its initial value when read.
    s.VersionUrl = readText(ini, "URLVERSION", s.VersionUrl);
    s.DownloadUrl = readText(ini, "URLDESCARGAS", s.DownloadUrl);
    s.DownloadUser = readText(ini, "USUARIODESCARGAS", s.DownloadUser);
    s.DownloadPassword = readPassword(ini, "CLAVEDESCARGAS", s.DownloadPassword);
    s.FileUrl = readText(ini, "URLFICHEROS", s.FileUrl);
    s.FileUser = readText(ini, "USUARIOFICHEROS", s.FileUser);
    s.FilePassword = readPassword(ini, "CLAVEFICHEROS", s.FilePassword);
    s.FtpPasswords[0] = readPassword(ini, "FTPCLAVEANONIMO", s.FtpPasswords[0]);
    // Starts at 1 because entry 0 keeps its fixed user and has its own password key; the last
    // pass, n = 13, reads FTPUSUARIO13 and FTPCLAVE13.
    for (int n = 1; n < FtpAccountCount; ++n) {
        s.FtpUsers[n] = readText(ini, "FTPUSUARIO" + std::to_string(n), s.FtpUsers[n]);
        s.FtpPasswords[n] = readPassword(ini, "FTPCLAVE" + std::to_string(n), s.FtpPasswords[n]);
    }
    s.SignatureId = readText(ini, "FIRMASID", s.SignatureId);
    s.PublicKey = readText(ini, "CLAVEPUBLICA", s.PublicKey);
    return s;
}
