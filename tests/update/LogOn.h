#pragma once

#include "base/nxlogger.h"
#include "platform/system/CommandLine.h"
#include "support/EnvGuard.h"
#include "support/Sandbox.h"

#include <filesystem>
#include <string>
#include <vector>

// The program log on for one test, its temporary file in the sandbox's
// "tmp" folder (which must exist), and off again at the end.
class LogOn {
public:
    explicit LogOn(const Sandbox& sandbox) : tmpdir_("TMPDIR", sandbox.File("tmp")), final_(sandbox.File("final.log"))
    {
        SetCommandLine({sandbox.File("gestor"), "LOG"});
        InitLog();
    }
    ~LogOn()
    {
        FinalLogName = final_;
        DoneLog();
        SetCommandLine(std::vector<std::string>{});
    }
    LogOn(const LogOn&) = delete;
    LogOn& operator=(const LogOn&) = delete;

private:
    EnvGuard tmpdir_;
    std::string final_;
};

// The text the log wrote so far.
inline std::string LoggedText(const Sandbox& sandbox)
{
    return sandbox.Read("tmp/" + std::filesystem::path(TempLogName).filename().string());
}
