#pragma once

#include "support/EnvGuard.h"
#include "support/FakeDesktop.h"
#include "support/Sandbox.h"
#include "support/ScriptedUi.h"

#include <optional>
#include <string>
#include <vector>

// The desktop every test of this suite sees: text files open with the
// recorder, empty files with a program that cannot start, mailto with the
// recorder; nothing opens http or text/html.
const FakeDesktop& SuiteDesktop();

// A sandbox, $GD_RECORD naming the file the recorder writes, no $BROWSER, and
// a scripted Ui that fails the test on any box it was not told of.
class ShellTest : public SandboxedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string record;
    ScriptedUi ui;

private:
    std::optional<EnvGuard> recordTo_;
    std::optional<EnvGuard> noBrowser_;
};

struct ProbeResult {
    int ExitCode = -1;
    std::string Output;
};

// Runs shell_probe with the given arguments, this process's environment and
// the given NAME=value entries on top.
ProbeResult RunProbe(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);
