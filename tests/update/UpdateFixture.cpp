/*
 * Resets the sample site before each test, points the program's context at it, and builds the
 * version files and installers it serves. A test publishes a version file, then runs a check that
 * reads its settings from the shared context.
 */
#include "UpdateFixture.h"

#include "client/ui/fudptools.h"

#include <filesystem>

void UpdateTest::SetUp()
{
    SuiteSite::Reset();
    context.Servers.VersionUrl = Site().BaseUrl();
    std::filesystem::create_directories(WorkFolder());
    tmpdir = std::make_unique<EnvGuard>("TMPDIR", WorkFolder());
    browser = std::make_unique<BrowserRecorder>(sandbox.Path());
    // Captures this, so the context is read when the update runs and a key set later through
    // UseKey still counts.
    runUpdate = [this](const std::string& URL, const std::string& Dir, const InstallerTrust& trust) {
        RunProgramUpdate(context, URL, Dir, trust);
    };
}

std::string UpdateTest::Offer(const std::string& version)
{
    return "La versión de este programa 2.2 es obsoleta deberá actualizarla a: " + version +
           ". ¿ Desea hacerlo ahora ?";
}

bool UpdateTest::CheckFromConnect()
{
    return CheckProgramVersion(context, runUpdate, VersionUrl(), "2.2", "ZEPLO", true, true);
}

bool UpdateTest::CheckFromDemos()
{
    return CheckProgramVersion(context, runUpdate, VersionUrl(), "2.2", "ZEPLO", true, false);
}

std::string UpdateTest::InstallerScript() const
{
    return "#!/bin/sh\necho instalado > '" + Marker() + "'\n";
}

void UpdateTest::PublishInstaller(const std::string& name, const SigningKey* signer,
                                  const std::string& extraLines) const
{
    Site().WriteWww("descargas/" + name, InstallerScript());
    std::string text = "[ZEPLO]\nVERSION=2.3\nURLUPDATE=${FILESERVER}/descargas/" + name + "\n";
    // Signs the same text that was published above, so file and signature match; a null signer
    // leaves the FIRMA line out.
    if (signer)
        text += "FIRMA=" + signer->Sign(InstallerScript()) + "\n";
    Site().WriteVersionFile(text + extraLines);
}

void UpdateTest::UseKey(const SigningKey& key)
{
    context.Servers.PublicKey = key.PublicKeyBase64();
}
