#pragma once

#include "LogSupport.h"

#include "platform/Exception.h"
#include "platform/system/CrashReporter.h"
#include "support/FakeDesktop.h"

#include <vector>

GD_DECLARE_EXCEPTION(EAccessViolation, Exception)

// The suite's desktop: mailto opens with the recorder.
const FakeDesktop& CrashDesktop();

// A program with the log switched on ("prog/gestor log"), the crash
// reporter's report file in the sandbox, the program's two hooks registered,
// and the process's end replaced by a record of the actions asked for.
class CrashTest : public ProgramLogTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string ReportFile() const { return sandbox.File("bugreport.txt"); }
    // Lines of the merged log.
    std::vector<std::string> LogLines() const { return SplitCrLf(ReadLog()); }

    std::vector<TExceptAction> ended;
};
