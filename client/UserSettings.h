#pragma once

#include "client/ServerSettings.h"

#include <memory>
#include <string>

class TCustomIniFile;
class TIniFile;

// What the settings file remembers of the customer between runs: sections
// DATOSDEF and CONFIGURACION of nxinicio.ini.
struct TUserSettings {
    std::string UserName;     // USUARIO
    std::string Password;     // CLAVE, in clear here; stored protected
    std::string SerialNumber; // NUMSERIE
    bool UseHttp = false;     // HTTPPROTOCOL = "S"
    std::string DownloadDir;  // DIRDOWNLOAD
};

// Opens the settings file, creating it on first start with only
// CONFIGURACION URLINI; nullptr when there is none and none can be made.
std::unique_ptr<TIniFile> OpenSettingsFile(const std::string& path);

// A plain CLAVE written by an earlier version is read as it stands.
TUserSettings ReadUserSettings(const TCustomIniFile& ini);
// Changes the file in memory only; the caller saves it. CLAVE is written
// protected, or empty when protection is impossible: never in clear.
void WriteUserSettings(TCustomIniFile& ini, const TUserSettings& settings);
