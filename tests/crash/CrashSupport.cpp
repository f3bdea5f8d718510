/*
 * Provides the crash suite with one fake desktop and one Qt application for the whole run, and
 * gives each CrashTest its own log, report file and hooks. TearDown undoes those settings so that
 * the next test starts from the suite's state.
 */
#include "CrashSupport.h"

#include "base/nxExceptionHandler.h"
#include "base/nxlogger.h"
#include "platform/system/FatalSignals.h"
#include "platform/ui/CrashReporterQt.h"

#include <clocale>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<FakeDesktop> desktop;
QtUi ui;
std::unique_ptr<CrashApplication> application;
// Must outlive the application, since Qt's application classes keep referring to argc and argv.
int argc = 1;
char programName[] = "test_crash";
char* argv[] = {programName, nullptr};

class CrashEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The final 0 keeps a platform already chosen in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        desktop = std::make_unique<FakeDesktop>(
            std::vector<FakeDesktop::Handler>{{"mailer", "x-scheme-handler/mailto", "@RECORDER@ %u"}});
        desktop->Install();
        application = std::make_unique<CrashApplication>(argc, argv, ui);
        // After the application, whose construction can take the numeric locale from the
        // environment.
        std::setlocale(LC_NUMERIC, "C");
        // A real crash of the suite reports beside the desktop, not the program.
        CrashSettings().ReportFile = (desktop->Root() / "bugreport.txt").string();
        InstallFatalSignalHandlers();
    }
    void TearDown() override
    {
        application.reset();
        desktop.reset();
    }
};

[[maybe_unused]] ::testing::Environment* const crashEnvironment =
    ::testing::AddGlobalTestEnvironment(new CrashEnvironment);

} // namespace

const FakeDesktop& CrashDesktop()
{
    return *desktop;
}

void CrashTest::SetUp()
{
    ProgramLogTest::SetUp();
    StartWith({"log"});
    InitLog();
    CrashSettings().ReportFile = ReportFile();
    CrashSettings().MailAddress = "soporte@norvex.example";
    RegisterExceptionHandler(ErrorReportHandler);
    RegisterExceptActionHandler(ErrorActionHandler);
    SetProgramEnd([this](TExceptAction action) { ended.push_back(action); });
}

void CrashTest::TearDown()
{
    UnregisterExceptionHandler(ErrorReportHandler);
    UnregisterExceptActionHandler(ErrorActionHandler);
    // Drops the callback that captured this fixture before the fixture is destroyed.
    SetProgramEnd(nullptr);
    application->InstallCrashWindow();
    CrashSettings().ReportFile = (desktop->Root() / "bugreport.txt").string();
    CrashSettings().MailAddress.clear();
    ProgramLogTest::TearDown();
}
