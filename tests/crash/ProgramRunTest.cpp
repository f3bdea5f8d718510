// The built program, started in a folder of its own: the log and the crash
// hooks sit in its start-up.
#include "CrashSupport.h"
#include "support/TiedChild.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <sys/wait.h>
#include <thread>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX asks the program to declare it

namespace {

namespace fs = std::filesystem;

// Holds one child process per test. The tests call Start, then WaitUntilUp, then SignalAndWait;
// pid_ carries the child from one to the next and is -1 while there is nothing to reap.
class ProgramRunTest : public SandboxedTest {
protected:
    ~ProgramRunTest() override
    {
        // An ASSERT that fails before SignalAndWait leaves the child running, so it is killed and
        // reaped here. The test for a positive pid matters: kill(-1, SIGKILL) would go to every
        // process this user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    void Start(const std::vector<std::string>& arguments)
    {
        // copy_file does not create missing folders, so the target's folder has to exist first.
        fs::create_directories(sandbox.File("programa"));
        fs::create_directories(sandbox.File("tmp"));
        fs::create_directories(sandbox.File("runtime"));
        fs::permissions(sandbox.File("runtime"), fs::perms::owner_all);
        // The log and the report are written beside the program, so it runs from a copy inside the
        // sandbox. copy_file throws if the target is already there, which limits a test to one
        // Start.
        fs::copy_file(GD_PROGRAM, Program());
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry)
            env.emplace_back(*entry);
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("TMPDIR=" + sandbox.File("tmp"));
        env.push_back("XDG_CONFIG_HOME=" + sandbox.File("config"));
        env.push_back("XDG_RUNTIME_DIR=" + sandbox.File("runtime"));
        std::vector<std::string> args{Program()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        pid_ = StartTiedChild(args, &env);
        ASSERT_GT(pid_, 0);
    }

    // The window is up once the program catches SIGTERM.
    bool WaitUntilUp() const
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // Opened anew in each round, because /proc produces the text when it is read and an
            // old stream would not show a handler installed later.
            std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
            std::string line;
            // SigCgt is a hexadecimal mask in which signal n has bit n-1. SIGTERM is 15, so a mask
            // of 0000000000004000 shifted right by 14 gives 1. substr(7) drops the label, and
            // stoull skips the tab after it.
            while (std::getline(status, line))
                if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1u)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Sends the signal and gives the wait status.
    int SignalAndWait(int signal)
    {
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Once reaped, the number may be given to another process; -1 keeps the destructor from
        // killing that one.
        pid_ = -1;
        return status;
    }

    std::string Program() const { return sandbox.File("programa/gestor-descargas"); }
    bool TempFolderEmpty() const { return fs::is_empty(sandbox.Path() / "tmp"); }

    pid_t pid_ = -1;
};

TEST_F(ProgramRunTest, LoggedRunWritesFirstAndLastLineBesideTheProgram)
{
    Start({"log"});
    ASSERT_TRUE(WaitUntilUp());
    int status = SignalAndWait(SIGTERM);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<std::string> lines = SplitCrLf(sandbox.Read("programa/.log"));
    // The first and last lines alone: a run without exceptions logs nothing between them.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex("INFO - Inicio: Programa " + Program() + " Ver\\. 2\\.2\\.0\\.0 " + DateTimePattern)))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(std::string("INFO - Fin Loogger: ") + DateTimePattern)))
        << lines[1];
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(ProgramRunTest, RunWithoutSwitchWritesNoLog)
{
    Start({});
    ASSERT_TRUE(WaitUntilUp());
    SignalAndWait(SIGTERM);
    EXPECT_FALSE(fs::exists(sandbox.File("programa/.log")));
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(ProgramRunTest, FatalSignalLeavesAReportBesideTheProgram)
{
    Start({"log"});
    ASSERT_TRUE(WaitUntilUp());
    int status = SignalAndWait(SIGSEGV);
    // Writing the report must not turn the crash into a normal exit: the parent still has to see a
    // death by SIGSEGV.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    std::string report = sandbox.Read("programa/bugreport.txt");
    EXPECT_NE(report.find("Programa: " + Program() + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Origen: señal 11 SIGSEGV"), std::string::npos) << report;
}

} // namespace
