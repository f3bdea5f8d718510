/*
 * Checks that a command line is split and started without a shell, that failures reach the user as
 * a system error message, and that ended children are reaped. Programs start in the background, so
 * the tests learn of success from files the started program writes and have to wait for them.
 * Scripts that would create a marker file show the opposite: the marker must stay absent when
 * nothing, or something else, should have run. The start from an already opened program file is
 * tested with the same means.
 */
#include "ShellSupport.h"

#include "base/LibUtils.h"
#include "platform/system/Process.h"
#include "support/EnvGuard.h"

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// Children of this process that ended and were not reaped.
int ZombieChildren()
{
    int zombies = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return 0;
    const std::string self = std::to_string(::getpid());
    // Entries that are not processes drop out below: most have no stat file to read, and "." leads
    // to /proc/stat, whose first line has no ")". A process may also vanish between the listing
    // and the opening.
    while (dirent* entry = ::readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...
        std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        // The name in parentheses may itself hold spaces or ")", so the fields are read after the
        // last one. From "12 (a) b) Z 7" this leaves "Z 7": the state, then the parent's pid.
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        std::string ppid;
        rest >> state >> ppid;
        // State Z is a process that has ended but whose parent has not yet waited for it.
        if (state == "Z" && ppid == self)
            ++zombies;
    }
    ::closedir(proc);
    return zombies;
}

class RunCommandTest : public ShellTest {};

struct FailureCase {
    const char* Name;
    std::string Line; // "@" stands for the sandbox folder
    std::string Message;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.Name << " " << ::testing::PrintToString(c.Line);
}

class RunCommandFailureTest : public ShellTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RunCommandFailureTest, ShowsTheSystemErrorAndStartsNothing)
{
    sandbox.Write("plain.txt", "not a program\n");
    // Runnable but without "#!": a shell would accept it and create "ran", which is how a fallback
    // to a shell would show.
    sandbox.Write("noshebang", "touch \"" + sandbox.File("ran") + "\"\n");
    std::filesystem::permissions(sandbox.File("noshebang"), std::filesystem::perms::owner_all);
    std::string line = GetParam().Line;
    // The inserted path must hold no "@" itself, or this loop would not end.
    for (std::size_t at; (at = line.find('@')) != std::string::npos;)
        line.replace(at, 1, sandbox.Path().string());

    // Announced before the call, as the scripted Ui fails the test on a box it does not expect.
    ui.ExpectMessage(GetParam().Message);
    RunCommand(ui, line);
    EXPECT_FALSE(std::filesystem::exists(sandbox.File("ran")));
}

// The messages carry errno and its text: 2 for a program not found, which also covers the empty
// line, 13 for a file without the run bit and 8 for a file the kernel cannot execute.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunCommandFailureTest,
    ::testing::Values(FailureCase{"MissingProgramInPath", "gd-no-such-program --x",
                                  "CreateProcess. Error: 2 No such file or directory"},
                      FailureCase{"MissingProgramByPath", "\"@/no such dir/prog\" a",
                                  "CreateProcess. Error: 2 No such file or directory"},
                      FailureCase{"EmptyLine", "", "CreateProcess. Error: 2 No such file or directory"},
                      FailureCase{"NotExecutable", "@/plain.txt", "CreateProcess. Error: 13 Permission denied"},
                      // A script without "#!" is not handed to a shell.
                      FailureCase{"ScriptWithoutInterpreter", "@/noshebang",
                                  "CreateProcess. Error: 8 Exec format error"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RunCommandTest, StartsTheProgramWithItsArgumentsAndNoShell)
{
    const std::string recorder = SuiteDesktop().Recorder();
    const std::string marker = sandbox.File("pwned");
    // Double quotes group words, \" gives a plain quote and other backslashes stay. Everything a
    // shell would act on must arrive as ordinary arguments; a shell would run the touch after ";"
    // and create the marker.
    RunCommand(ui, "\"" + recorder + "\" one \"two words\" quote\\\"inside back\\slash ; touch " + marker +
                       " $(id) `id` 'single'");
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadRecordedArguments(record),
              (std::vector<std::string>{"one", "two words", "quote\"inside", "back\\slash", ";", "touch", marker,
                                        "$(id)", "`id`", "'single'"}));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// A program opened beforehand is the one that starts, with the arguments
// given, even when another file has taken its path since. A script works
// too: its interpreter reads it through the descriptor the child keeps.
TEST_F(RunCommandTest, OpenedProgramStartsWhateverItsPathNamesNow)
{
    const std::string swapped = sandbox.File("swapped");
    const std::string marker = sandbox.File("a marker");
    // The script proves its start through the recorder's file. touch records nothing, so its
    // recorded list is empty and the marker it creates is the proof.
    const struct {
        const char* what;
        std::string source;
        std::vector<std::string> arguments; // after the program
        std::vector<std::string> recorded;
    } cases[] = {
        {"script", SuiteDesktop().Recorder(), {"one", "two words"}, {"one", "two words"}},
        {"binary", "/usr/bin/touch", {marker}, {}},
    };
    for (const auto& c : cases) {
        const std::string program = sandbox.File("mi programa");
        // Overwriting matters from the second round on, when the path still holds the file swapped
        // in by the round before.
        std::filesystem::copy_file(c.source, program, std::filesystem::copy_options::overwrite_existing);
        // The copy loses its run bit, so the start has to mark the opened file runnable itself.
        std::filesystem::permissions(program, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        const TProgramFile opened = OpenProgramFile(program);
        EXPECT_EQ(opened.Error, 0) << c.what;
        if (opened.Error != 0)
            continue;
        sandbox.Write("other", "#!/bin/sh\ntouch '" + swapped + "'\n");
        std::filesystem::permissions(sandbox.File("other"), std::filesystem::perms::owner_all);
        // The rename gives the path to another file while the opened one lives on through its
        // descriptor. Starting by path would run the new script and create "swapped".
        std::filesystem::rename(sandbox.File("other"), program);

        std::vector<std::string> arguments{program};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // The argument list begins with the program's path, like argv.
        RunCommand(ui, JoinCommandLine(arguments), opened, arguments);
        if (c.recorded.empty()) {
            EXPECT_TRUE(WaitForFile(marker)) << c.what;
        } else {
            // Without a record the swapped file's check below still tells.
            const bool recorded = WaitForFile(record);
            EXPECT_TRUE(recorded) << c.what;
            if (recorded)
                EXPECT_EQ(ReadRecordedArguments(record), c.recorded) << c.what;
        }
        EXPECT_FALSE(std::filesystem::exists(swapped)) << c.what;
    }
}

// What cannot be opened as a plain file, marked runnable or started shows
// the same message as a command that fails.
TEST_F(RunCommandTest, OpenedProgramThatCannotStartShowsTheSystemError)
{
    // Not marked runnable here, yet error 8 is expected and not 13: the start sets the run bit
    // first and fails only when executing.
    sandbox.Write("noshebang", "touch \"" + sandbox.File("ran") + "\"\n");
    sandbox.Write("script", "#!/bin/sh\ntouch \"" + sandbox.File("ran") + "\"\n");
    // The target is a valid script, so the error comes from the link itself, which is refused
    // instead of followed.
    std::filesystem::create_symlink(sandbox.File("script"), sandbox.File("link"));
    const struct {
        const char* what;
        std::string path;
        std::string message;
    } cases[] = {
        {"missing", sandbox.File("no such file"), "CreateProcess. Error: 2 No such file or directory"},
        {"folder", sandbox.Path().string(), "CreateProcess. Error: 13 Permission denied"},
        {"link", sandbox.File("link"), "CreateProcess. Error: 40 Too many levels of symbolic links"},
        {"run bit refused", "/proc/self/status", "CreateProcess. Error: 1 Operation not permitted"},
        {"script without interpreter", sandbox.File("noshebang"), "CreateProcess. Error: 8 Exec format error"},
    };
    for (const auto& c : cases) {
        ui.ExpectMessage(c.message);
        RunCommand(ui, "\"" + c.path + "\"", OpenProgramFile(c.path), {c.path});
        // Checked in each round, so a message that never came is reported with its own case.
        EXPECT_EQ(ui.PendingBoxes(), 0u) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(sandbox.File("ran")));
}

TEST_F(RunCommandTest, FinishedChildrenAreReaped)
{
    // Each child gets its own record file, since a shared one would already exist in the second
    // round and the wait would prove nothing.
    for (int i = 0; i < 3; ++i) {
        std::string file = sandbox.File("record" + std::to_string(i));
        EnvGuard recordTo("GD_RECORD", file);
        RunCommand(ui, SuiteDesktop().Recorder() + " x");
        ASSERT_TRUE(WaitForFile(file));
    }
    // A child writes its record before it ends, and reaping follows later still, so the count is
    // polled up to a limit.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ZombieChildren() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ZombieChildren(), 0);
}

} // namespace
