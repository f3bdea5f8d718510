/*
 * Checks that a process hit by a fatal signal writes its report and still dies of that signal.
 * Each test points CrashSettings().ReportFile into a sandbox, installs the handlers, and lets a
 * forked child raise the signal while the parent reads what is left. The report path and the
 * handlers belong to the whole process, so the tests put the old path back and install again.
 */
#include "CrashSupport.h"

#include "platform/system/FatalSignals.h"

#include <csignal>
#include <cstdlib>

namespace {

struct SignalCase {
    const char* Name;
    int Signal;
    std::string Text;
};

// Describes the parameter in GoogleTest's output.
void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.Name << " (" << c.Text << ", " << c.Signal << ")";
}

class FatalSignalTest : public SandboxedTest, public ::testing::WithParamInterface<SignalCase> {
protected:
    void TearDown() override
    {
        // The handlers are installed again after the path changes back, in the same order as in
        // the test: first the setting, then the installation.
        CrashSettings().ReportFile = saved_;
        InstallFatalSignalHandlers();
    }
    // Read when the fixture is built, before the test body changes the setting.
    std::string saved_ = CrashSettings().ReportFile;
};

// The report is written by the dying process itself, so the child of the
// death test shares this sandbox (fork without exec).
TEST_P(FatalSignalTest, DyingProcessLeavesAReportAndDiesOfTheSignal)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    CrashSettings().ReportFile = sandbox.File("bugreport.txt");
    InstallFatalSignalHandlers();
    const int signal = GetParam().Signal;
    // KilledBySignal fails if the child exits by itself, so a handler that reported and then
    // called exit would not pass. SIGABRT comes from std::abort, the way a program meets it.
    EXPECT_EXIT(
        {
            if (signal == SIGABRT)
                std::abort();
            std::raise(signal);
        },
        ::testing::KilledBySignal(signal), "Origen: señal");
    std::string report = sandbox.Read("bugreport.txt");
    // The heading must be at the very start of the file.
    EXPECT_EQ(report.rfind("Informe de error\nFecha: ", 0), 0u) << report;
    EXPECT_NE(report.find("Origen: señal " + std::to_string(signal) + " " + GetParam().Text), std::string::npos)
        << report;
    EXPECT_NE(report.find("Pila de llamadas:\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalTest,
                         ::testing::Values(SignalCase{"Segv", SIGSEGV, "SIGSEGV"},
                                           SignalCase{"Abort", SIGABRT, "SIGABRT"}, SignalCase{"Fpe", SIGFPE, "SIGFPE"},
                                           SignalCase{"Bus", SIGBUS, "SIGBUS"}, SignalCase{"Ill", SIGILL, "SIGILL"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FatalSignalFolderTest, ReportFileThatCannotBeWrittenStillDiesOfTheSignal)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    Sandbox sandbox;
    sandbox.Write("blocker", "a file where a folder should be");
    std::string saved = CrashSettings().ReportFile;
    CrashSettings().ReportFile = sandbox.File("blocker/bugreport.txt");
    InstallFatalSignalHandlers();
    // With no file to write to, the signal's name must still reach stderr.
    EXPECT_EXIT(std::raise(SIGSEGV), ::testing::KilledBySignal(SIGSEGV), "SIGSEGV");
    CrashSettings().ReportFile = saved;
    InstallFatalSignalHandlers();
    // The failed attempt must not have written into the file that stood in the way.
    EXPECT_EQ(sandbox.Read("blocker"), "a file where a folder should be");
}

} // namespace
