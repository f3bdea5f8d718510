#include "platform/system/Process.h"

#include "platform/SessionStop.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

// POSIX asks the program to declare it; glibc's own declaration is an extension.
extern char** environ; // NOLINT(readability-redundant-declaration)

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The program's name: quotes toggle and vanish, backslashes are plain.
std::size_t SplitProgram(const std::string& line, std::size_t pos, std::string& program)
{
    bool inQuote = false;
    for (; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"')
            inQuote = !inQuote;
        else if (!inQuote && IsBlank(c))
            break;
        else
            program += c;
    }
    return pos;
}

// One further argument: 2n backslashes and a quote give n backslashes and
// toggle quoting, 2n+1 give n and a plain quote; "" inside quotes is a plain
// quote; other backslashes are plain.
std::size_t SplitArgument(const std::string& line, std::size_t pos, std::string& argument)
{
    bool inQuote = false;
    while (pos < line.size()) {
        std::size_t slashes = 0;
        while (pos < line.size() && line[pos] == '\\') {
            ++slashes;
            ++pos;
        }
        bool copy = true;
        if (pos < line.size() && line[pos] == '"') {
            if (slashes % 2 == 0) {
                if (inQuote && pos + 1 < line.size() && line[pos + 1] == '"')
                    ++pos;
                else {
                    copy = false;
                    inQuote = !inQuote;
                }
            }
            slashes /= 2;
        }
        argument.append(slashes, '\\');
        if (pos >= line.size() || (!inQuote && IsBlank(line[pos])))
            break;
        if (copy)
            argument += line[pos];
        ++pos;
    }
    return pos;
}

void ReapInBackground(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Starts program (searched in PATH when it holds no "/") with arguments;
// 0 or the errno of the failure.
int Spawn(const std::string& program, const std::vector<std::string>& arguments,
          const posix_spawn_file_actions_t* actions)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The child starts with default signal handling and nothing blocked,
    // whatever this process has set up for itself.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    int result = ::posix_spawnp(&pid, program.c_str(), actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (result != 0)
        return result;
    ReapInBackground(pid);
    return 0;
}

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> arguments;
    std::size_t pos = 0;
    while (pos < commandLine.size() && IsBlank(commandLine[pos]))
        ++pos;
    if (pos >= commandLine.size())
        return arguments;
    std::string program;
    pos = SplitProgram(commandLine, pos, program);
    arguments.push_back(std::move(program));
    for (;;) {
        while (pos < commandLine.size() && IsBlank(commandLine[pos]))
            ++pos;
        if (pos >= commandLine.size())
            break;
        std::string argument;
        pos = SplitArgument(commandLine, pos, argument);
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

std::string QuoteArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    std::size_t slashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        quoted += c;
    }
    quoted.append(slashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string QuoteProgram(const std::string& program)
{
    std::string plain;
    for (char c : program)
        if (c != '"')
            plain += c;
    if (!plain.empty() && plain.find_first_of(" \t") == std::string::npos)
        return plain;
    return "\"" + plain + "\"";
}

std::string JoinCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            line += ' ';
        line += i == 0 ? QuoteProgram(arguments[i]) : QuoteArgument(arguments[i]);
    }
    return line;
}

int StartProcess(const std::vector<std::string>& arguments)
{
    if (SessionStopRequested())
        return StartRefusedAtSessionEnd;
    if (arguments.empty() || arguments[0].empty())
        return ENOENT;
    return Spawn(arguments[0], arguments, nullptr);
}

TProgramFile OpenProgramFile(const std::string& path)
{
    TProgramFile program;
    // Non-blocking, so a FIFO put in the file's place cannot hold the open.
    program.File.Reset(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!program.File.Valid() || ::fstat(program.File.Get(), &st) != 0)
        program.Error = errno;
    else if (!S_ISREG(st.st_mode))
        program.Error = EACCES; // what a start of anything else gives
    if (program.Error != 0)
        program.File.Reset();
    return program;
}

int StartProcess(const TProgramFile& program, const std::vector<std::string>& arguments)
{
    // Before the run bit too: the file is left as it was.
    if (SessionStopRequested())
        return StartRefusedAtSessionEnd;
    if (program.Error != 0)
        return program.Error;
    if (arguments.empty())
        return ENOENT;
    const int fd = program.File.Get();
    // The mode as it is now, not as the open saw it: a box may have waited
    // in between, and fchmod writes the whole mode back.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    if ((st.st_mode & S_IXUSR) == 0 && ::fchmod(fd, (st.st_mode & 07777) | S_IXUSR) != 0)
        return errno;
    // The child keeps the descriptor open (a dup2 onto itself drops its
    // close-on-exec there only): a script's interpreter is handed this same
    // /proc/self/fd path and opens the file through it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, fd);
    const int result = Spawn("/proc/self/fd/" + std::to_string(fd), arguments, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

std::string SystemErrorText(int code)
{
    char buffer[256];
    std::string text = ::strerror_r(code, buffer, sizeof buffer);
    while (!text.empty() && (text.back() == ' ' || text.back() == '.' || text.back() == '\r' || text.back() == '\n' ||
                             text.back() == '\t'))
        text.pop_back();
    return text;
}
