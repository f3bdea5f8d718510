#pragma once

#include "client/ClientContext.h"
#include "client/UpdateCheck.h"
#include "support/EnvGuard.h"
#include "support/MakerSite.h"
#include "support/Sandbox.h"
#include "support/ScriptedUi.h"
#include "support/SigningKey.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// One sample maker site for the whole suite (a writable copy of the sample
// data), with the server settings pointing at it, a scripted Ui, a browser
// recorder and a temporary folder of the test's own as the work folder.
class UpdateTest : public SandboxedTest {
protected:
    static void SetUpTestSuite() { SuiteSite::Start(); }
    static void TearDownTestSuite() { SuiteSite::Stop(); }
    void SetUp() override;

    static const MakerSite& Site() { return SuiteSite::Get(); }
    std::string VersionUrl() const { return Site().BaseUrl() + "/tarvel/tarvel.ini"; }
    // The offer of an update from "2.2" to version.
    static std::string Offer(const std::string& version);

    // The sample check of the connect button (work folder) or of the
    // demonstration button (folder picker).
    bool CheckFromConnect();
    bool CheckFromDemos();

    // A shell script that writes the marker file when it runs.
    std::string InstallerScript() const;
    std::string Marker() const { return sandbox.File("instalado.txt"); }
    std::string WorkFolder() const { return sandbox.File("tmp"); }
    // Publishes the script as /descargas/<name> and a version file offering
    // version 2.3 with it, signed by key when given.
    void PublishInstaller(const std::string& name, const SigningKey* signer, const std::string& extraLines = "") const;
    void UseKey(const SigningKey& key);

    ScriptedUi ui;
    ClientContext context{ui};
    // The self-update as the program runs it: the update window.
    TUpdateRunner runUpdate;
    std::unique_ptr<BrowserRecorder> browser;
    std::unique_ptr<EnvGuard> tmpdir;
};
