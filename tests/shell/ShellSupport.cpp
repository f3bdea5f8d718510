/*
 * Provides the shared surroundings of the shell tests: one fake desktop for the whole run, the
 * per-test environment, and a way to run shell_probe and collect its output. The desktop is
 * created by a global gtest environment before the first test and destroyed after the last.
 * RunProbe works in a child process so that a test can use another environment without changing
 * its own.
 */
#include "ShellSupport.h"

#include "support/TiedChild.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX asks the program to declare it

namespace {

// Set only between the environment's SetUp and TearDown; SuiteDesktop() dereferences it unchecked,
// so call that from running tests, not from static initialisers.
std::unique_ptr<FakeDesktop> desktop;

class SuiteDesktopEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        desktop = std::make_unique<FakeDesktop>(std::vector<FakeDesktop::Handler>{
            {"text-viewer", "text/plain", "@RECORDER@ %f"},
            {"broken-viewer", "application/x-zerosize", "@RECORDER@-broken %f"},
            {"mailer", "x-scheme-handler/mailto", "@RECORDER@ %u"},
        });
        // A program the desktop accepts (it exists and may run) but that
        // cannot start: its interpreter is missing.
        std::string broken = desktop->Recorder() + "-broken";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is marked runnable.
        std::ofstream(broken) << "#!/nonexistent/gd-interpreter\n";
        std::filesystem::permissions(broken, std::filesystem::perms::owner_all);
        desktop->Install();
    }
    void TearDown() override { desktop.reset(); }
};

// Registered during static initialisation, before the tests run; gtest takes ownership of the
// object.
[[maybe_unused]] ::testing::Environment* const suiteDesktop =
    ::testing::AddGlobalTestEnvironment(new SuiteDesktopEnvironment);

} // namespace

const FakeDesktop& SuiteDesktop()
{
    return *desktop;
}

void ShellTest::SetUp()
{
    // Only the name is set; the file appears when a recorder runs, which is what tests wait for.
    record = sandbox.File("record");
    recordTo_.emplace("GD_RECORD", record);
    noBrowser_.emplace("BROWSER", std::nullopt);
}

void ShellTest::TearDown()
{
    noBrowser_.reset();
    recordTo_.reset();
}

ProbeResult RunProbe(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    // Keyed by variable name so that a given entry replaces the inherited one: BROWSER=a here and
    // BROWSER=b passed in leave only BROWSER=b.
    std::map<std::string, std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        entries[text.substr(0, text.find('='))] = text;
    }
    for (const std::string& text : environment)
        entries[text.substr(0, text.find('='))] = text;
    std::vector<std::string> envText;
    envText.reserve(entries.size());
    for (auto& [name, text] : entries)
        envText.push_back(text);
    std::vector<std::string> args{GD_SHELL_PROBE};
    args.insert(args.end(), arguments.begin(), arguments.end());

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    // The parent's write end is closed right after the start, as the read loop sees the end only
    // once no write end is open.
    const pid_t pid = StartTiedChild(args, &envText, {.Stdout = pipeFds[1]});
    ::close(pipeFds[1]);
    ProbeResult result;
    char buffer[4096];
    ssize_t count;
    // Output is drained before waiting; a child blocked on a full pipe would otherwise never end.
    while ((count = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.Output.append(buffer, static_cast<std::size_t>(count));
    ::close(pipeFds[0]);
    if (pid < 0)
        return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, the same as one that never started.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
