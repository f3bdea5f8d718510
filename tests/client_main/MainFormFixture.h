#pragma once

#include "client/ui/Main.h"
#include "client/ServerSettings.h"
#include "platform/CommandLine.h"
#include "platform/EnvGuard.h" // tests/platform
#include "support/Sandbox.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A main window on a settings file in the test's own folder, with the
// scripted Ui answering boxes and the protection key kept in the folder too.
class MainFormTest : public SandboxedTest {
protected:
    MainFormTest()
    {
        SetCommandLine(std::vector<std::string>{"/opt/gestor/gestor-descargas"});
        SetServerSettings({});
    }

    ~MainFormTest() override
    {
        form.reset();
        SetServerSettings({});
        SetCommandLine(std::vector<std::string>{"/opt/gestor/gestor-descargas"});
    }

    std::string SettingsPath() const { return sandbox.File("nxinicio.ini"); }

    // A window started with these arguments on the test's settings file or
    // on settingsFile.
    TMainForm& Create(std::vector<std::string> arguments = {}, const std::string& settingsFile = {})
    {
        arguments.insert(arguments.begin(), "/opt/gestor/gestor-descargas");
        SetCommandLine(arguments);
        form = std::make_unique<TMainForm>(settingsFile.empty() ? SettingsPath() : settingsFile);
        return *form;
    }

    // Ends the window as the program does, which saves the settings.
    void Destroy() { form.reset(); }

    EnvGuard configHome{"XDG_CONFIG_HOME", sandbox.File("config")};
    ScriptedUi ui;
    std::unique_ptr<TMainForm> form;
};
