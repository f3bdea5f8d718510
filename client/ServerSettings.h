#pragma once

#include <array>
#include <string>

class TCustomIniFile;

// Section of the settings file that holds the maker's server addresses and
// accounts. The program only reads it.
inline constexpr const char* ServerSettingsSection = "SERVIDORES";

// Entries of the FTP account table: entry 0 is the anonymous account, 1-13
// come from FTPUSUARIOn / FTPCLAVEn.
inline constexpr int FtpAccountCount = 14;

// The maker's servers and the accounts used to reach them. Every member
// starts at its default, so a missing key or a missing settings file gives
// the defaults. Passwords are kept here in clear; they may be stored plain or
// protected in the file.
struct ServerSettings {
    std::string VersionUrl = "https://www.norvex.example";        // URLVERSION
    std::string DownloadUrl = "https://descargas.norvex.example"; // URLDESCARGAS
    std::string DownloadUser;                                     // USUARIODESCARGAS
    std::string DownloadPassword;                                 // CLAVEDESCARGAS
    std::string FileUrl = "https://ficheros.norvex.example";      // URLFICHEROS
    std::string FileUser;                                         // USUARIOFICHEROS
    std::string FilePassword;                                     // CLAVEFICHEROS
    // Index 0: "anonymous" and FTPCLAVEANONIMO; index n: FTPUSUARIOn, FTPCLAVEn.
    std::array<std::string, FtpAccountCount> FtpUsers{"anonymous"};
    std::array<std::string, FtpAccountCount> FtpPasswords{"descargas@norvex.example"};
    std::string SignatureId = "DSCRGA"; // FIRMASID: the word that starts every signed text
    std::string PublicKey;              // CLAVEPUBLICA: Base64 of the raw Ed25519 key
};

// Reads section SERVIDORES; a missing key keeps its default. Password values
// in the protected form are unprotected (one that cannot be reads empty).
ServerSettings ReadServerSettings(const TCustomIniFile& ini);
