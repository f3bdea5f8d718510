#include "support/TiedChild.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX asks the program to declare it

namespace {

std::vector<char*> PointersOf(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

bool TieToParent(pid_t parent)
{
    // The parent may have died before the request took hold.
    return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent;
}

pid_t StartTiedChild(const std::vector<std::string>& args, const std::vector<std::string>* env, ChildOutput output)
{
    // Everything the child needs is made before the fork: after it, only
    // async-signal-safe calls.
    std::vector<std::string> argText = args;
    std::vector<std::string> envText = env ? *env : std::vector<std::string>{};
    std::vector<char*> argv = PointersOf(argText);
    std::vector<char*> envp = PointersOf(envText);
    char** childEnv = env ? envp.data() : environ;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!TieToParent(parent) || (output.Stdout >= 0 && dup2(output.Stdout, STDOUT_FILENO) < 0) ||
            (output.Stderr >= 0 && dup2(output.Stderr, STDERR_FILENO) < 0))
            _exit(127);
        execvpe(argv[0], argv.data(), childEnv);
        _exit(127);
    }
    return pid;
}
