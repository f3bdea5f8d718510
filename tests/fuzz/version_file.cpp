// The version file, read as the self-update reads it: its version compared,
// the installer's name taken from the update address, the addresses checked
// for origin and the installer's signature verified.

#include "FuzzSupport.h"

#include "base/LibUtils.h"
#include "base/UIniFileRes.h"
#include "client/UpdateCheck.h"
#include "platform/SysUtils.h"
#include "platform/UniqueFd.h"
#include "platform/crypto/Signature.h"

#include <fcntl.h>

namespace {

const char* const kSection = "ZEPLO";
const char* const kSite = "https://www.norvex.example";
// The installer is checked through a descriptor, as the program does.
UniqueFd installer;

} // namespace

GD_FUZZ_INIT
{
    const std::string path = fuzz::ScratchDir() + "/instalador.exe";
    fuzz::WriteFile(path, "MZ instalador");
    installer.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return 0;
}

GD_FUZZ_ENTRY
{
    const std::string reply(fuzz::AsText(data, size));
    if (reply.empty())
        return 0;
    TStringList lines;
    lines.SetText(reply);
    const TIniFileRes ini(lines);
    const std::string version = Trim(ini.ReadString(kSection, "VERSION", ""));
    const std::string url = Trim(ini.ReadString(kSection, "URLUPDATE", kSite));
    (void)ini.ReadString(kSection, "MENSAJE", "");
    const std::string signature = Trim(ini.ReadString(kSection, "FIRMA", ""));

    const bool newer = IsNewerVersion(version, "2.2");
    FUZZ_CHECK(!(newer && IsNewerVersion("2.2", version)));
    FUZZ_CHECK(!IsNewerVersion(version, version));

    try {
        const std::string name = UpdateFileName(url);
        FUZZ_CHECK(!name.empty() && name != "." && name != "..");
        FUZZ_CHECK(name.find('/') == std::string::npos && name.find('\0') == std::string::npos);
    } catch (const Exception&) {
    }

    // Strict Base64 reads back as it was written.
    std::string bytes;
    if (Base64Decode(signature, bytes))
        FUZZ_CHECK(Base64Encode(bytes) == signature);

    InstallerTrust trust;
    trust.VersionSite = kSite;
    trust.VersionFileUrl = url;
    trust.InstallerUrl = url;
    trust.InstallerFinalUrl = Trim(ini.ReadString(kSection, "FINAL", url));
    (void)CheckInstaller(trust, installer.Get());
    // With a key (here one the file itself brings) only the signature counts.
    trust.PublicKey = Trim(ini.ReadString(kSection, "CLAVEPUBLICA", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="));
    trust.Signature = signature;
    (void)CheckInstaller(trust, installer.Get());
    return 0;
}
