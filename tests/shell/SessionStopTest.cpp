// Once the session's end has begun no program starts, by whichever road:
// the start gives its refusal, the routines that tell the user tell
// nothing, and a program file is left as it was.
#include "ShellSupport.h"

#include "base/LibUtils.h"
#include "platform/SessionStop.h"
#include "platform/system/Process.h"
#include "platform/system/Shell.h"
#include "support/EnvGuard.h"

#include <functional>
#include <sys/stat.h>

namespace {

class SessionStopStartTest : public ShellTest {
protected:
    ~SessionStopStartTest() override { ResetSessionStop(); }
};

TEST_F(SessionStopStartTest, NothingStartsAfterTheStop)
{
    sandbox.Write("notes.txt", "plain text\n");
    sandbox.Write("setup.sh", "#!/bin/sh\n");
    const std::string notes = sandbox.File("notes.txt");
    const std::string setup = sandbox.File("setup.sh");
    const std::string recorder = SuiteDesktop().Recorder();
    EnvGuard browser("BROWSER", recorder + " %s");
    struct Case {
        const char* what;
        // The start's own code, where the road gives one.
        std::function<int()> start;
    };
    const std::vector<Case> cases = {
        {"a program by its name",
         [&] {
             return StartProcess({recorder, "x"});
         }},
        {"a program file held open", [&] { return StartProcess(OpenProgramFile(setup), {setup}); }},
        {"a file's default program", [&] { return ShellOpen(notes, ""); }},
        {"an address's default program", [] { return ShellOpenUri("mailto:soporte@example.test"); }},
        {"a command line",
         [&] {
             RunCommand(ui, QuoteProgram(recorder) + " x");
             return StartRefusedAtSessionEnd;
         }},
        {"the browser",
         [&] {
             OpenInBrowser(ui, "https://www.example.test/");
             return StartRefusedAtSessionEnd;
         }},
        {"a file opened with its program",
         [&] {
             OpenWithAssociation(ui, notes, "");
             return StartRefusedAtSessionEnd;
         }},
    };
    RequestSessionStop();
    for (const Case& c : cases)
        EXPECT_EQ(c.start(), StartRefusedAtSessionEnd) << c.what;
    // Nothing to tell: the scripted Ui fails the test on any box.
    EXPECT_TRUE(ui.Boxes().empty());
    struct stat st {};
    ASSERT_EQ(::stat(setup.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IXUSR, 0u) << "the run bit was set";

    // The same roads start again once the session goes on; a program started
    // above would have written before this one, which records elsewhere.
    ResetSessionStop();
    const std::string after = sandbox.File("after");
    {
        EnvGuard recordTo("GD_RECORD", after);
        OpenWithAssociation(ui, notes, "");
    }
    ASSERT_TRUE(WaitForFile(after));
    EXPECT_FALSE(std::filesystem::exists(record));
}

} // namespace
