#pragma once

#include "support/EnvGuard.h"
#include "support/Sandbox.h"

#include <string>
#include <vector>

// A program in the sandbox ("prog/gestor") started with the given arguments,
// the user's temporary folder in "tmp/", and the log closed again at the
// end of every test.
class ProgramLogTest : public SandboxedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the program's arguments (after argument 0).
    void StartWith(const std::vector<std::string>& arguments);
    std::string Program() const { return sandbox.File("prog/gestor"); }
    std::string LogFile() const { return sandbox.File("prog/.log"); }
    std::string ReadLog() const { return sandbox.Read("prog/.log"); }
    // Files in the temporary folder.
    std::vector<std::string> TempFiles() const;

    EnvGuard tmpdir{"TMPDIR", sandbox.File("tmp")};
};

// The lines of a text ended by CR LF (the last one without its end).
std::vector<std::string> SplitCrLf(const std::string& text);

// Patterns of the stamps: "dd/mm/yyyy - hh:nn:ss" after a logged text, and
// "dd/mm/yyyy hh:nn:ss" in the first and last lines.
extern const char* const StampPattern;
extern const char* const DateTimePattern;
