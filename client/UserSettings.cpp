/*
 * Moves the customer's settings between memory and two sections of an ini file, with the password
 * clear in memory and put through protection on each write.
 */
#include "client/UserSettings.h"

#include "platform/SysUtils.h"
#include "platform/crypto/Protect.h"
#include "platform/files/IniFile.h"

namespace {

const char* const sectionConfig = "CONFIGURACION";
const char* const sectionData = "DATOSDEF";

} // namespace

std::unique_ptr<TIniFile> OpenSettingsFile(const std::string& path)
{
    if (!FileExists(path)) {
        try {
            TIniFile created(path);
            created.WriteString(sectionConfig, "URLINI", ServerSettings().DownloadUrl);
            created.UpdateFile();
        } catch (const std::exception&) {
            // A folder that takes no settings file: the program runs on its defaults.
        }
    }
    // Asked again because creating the file may have failed silently above; the null result tells
    // the caller to go on without a settings file.
    if (!FileExists(path))
        return nullptr;
    return std::make_unique<TIniFile>(path);
}

TUserSettings ReadUserSettings(const TCustomIniFile& ini)
{
    TUserSettings settings;
    settings.UserName = ini.ReadString(sectionData, "USUARIO", "");
    const std::string stored = ini.ReadString(sectionData, "CLAVE", "");
    // The stored text itself decides how it is read, so both forms load, and the next write passes
    // either through ProtectText.
    settings.Password = IsProtectedText(stored) ? UnprotectText(stored) : stored;
    settings.SerialNumber = ini.ReadString(sectionData, "NUMSERIE", "");
    // Only an exact "S" gives true; a missing key, an empty value or "s" gives false, which is why
    // false can be written as an empty text.
    settings.UseHttp = ini.ReadString(sectionData, "HTTPPROTOCOL", "") == "S";
    settings.DownloadDir = ini.ReadString(sectionConfig, "DIRDOWNLOAD", "");
    return settings;
}

void WriteUserSettings(TCustomIniFile& ini, const TUserSettings& settings)
{
    ini.WriteString(sectionData, "USUARIO", settings.UserName);
    ini.WriteString(sectionData, "CLAVE", ProtectText(settings.Password));
    ini.WriteString(sectionData, "NUMSERIE", settings.SerialNumber);
    ini.WriteString(sectionConfig, "DIRDOWNLOAD", settings.DownloadDir);
    ini.WriteString(sectionData, "HTTPPROTOCOL", settings.UseHttp ? "S" : "");
}
