// A sample server ends with the test program that started it, even when
// that program crashes or is killed and no destructor stops the server.
#include "support/SampleServers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

struct ServerEndCase {
    const char* Name;
    std::string Script;
    std::vector<std::string> Args;
    int Signal; // what ends the program that started the server
};

void PrintTo(const ServerEndCase& c, std::ostream* os)
{
    *os << c.Script << " under a program ended by signal " << c.Signal;
}

// This process adopts the orphans of its children while it lives, so a
// server left behind by a dead child can be waited for, and reaped.
class OrphanAdopter {
public:
    OrphanAdopter() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~OrphanAdopter() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
    OrphanAdopter(const OrphanAdopter&) = delete;
    OrphanAdopter& operator=(const OrphanAdopter&) = delete;
};

// Waits until the adopted process ends (false when it still runs at the
// limit), reaping it.
bool EndsWithin(pid_t pid, std::chrono::milliseconds limit, int& status)
{
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return true;
        if (ended < 0 || std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

// A crash under the sanitizers ends in the sanitizer's exit instead of the
// signal; either way no destructor ran.
bool EndedAbruptly(int status)
{
    return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

// Starts the server in a child process that then dies of the signal; the
// server's pid, or -1 when it did not start. The child's own pipes are not
// the server's, so a server left running cannot hold this test up.
pid_t ServerOfADeadChild(const ServerEndCase& c, int& childStatus)
{
    int pidPipe[2];
    if (pipe2(pidPipe, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pidPipe[0]);
        try {
            ServerProcess server(c.Script, c.Args);
            const pid_t pid = server.Pid();
            if (write(pidPipe[1], &pid, sizeof pid) == sizeof pid)
                std::raise(c.Signal);
        } catch (...) {
        }
        std::_Exit(0);
    }
    close(pidPipe[1]);
    pid_t server = -1;
    if (child < 0 || read(pidPipe[0], &server, sizeof server) != sizeof server)
        server = -1;
    close(pidPipe[0]);
    if (child > 0)
        waitpid(child, &childStatus, 0);
    return server;
}

class SampleServerLifeTest : public ::testing::TestWithParam<ServerEndCase> {};

TEST_P(SampleServerLifeTest, ServerEndsWhenTheProgramThatStartedItDies)
{
    const ServerEndCase& c = GetParam();
    OrphanAdopter adopter;
    int childStatus = 0;
    const pid_t server = ServerOfADeadChild(c, childStatus);
    ASSERT_GT(server, 0) << c.Script << " did not start";
    EXPECT_TRUE(EndedAbruptly(childStatus)) << "status " << childStatus;

    int status = 0;
    const bool ended = EndsWithin(server, 10s, status);
    if (!ended) {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
    EXPECT_TRUE(ended) << c.Script << " outlived the program that started it";
}

const std::vector<std::string> kMakerArgs{"--port", "0", "--data", SampleDataDir()};
const std::vector<std::string> kFtpArgs{"--port", "0", "--data", SampleDataDir()};

INSTANTIATE_TEST_SUITE_P(Servers, SampleServerLifeTest,
                         ::testing::Values(ServerEndCase{"MakerAfterSegv", "maker_server.py", kMakerArgs, SIGSEGV},
                                           ServerEndCase{"MakerAfterAbort", "maker_server.py", kMakerArgs, SIGABRT},
                                           ServerEndCase{"MakerAfterKill", "maker_server.py", kMakerArgs, SIGKILL},
                                           ServerEndCase{"FtpAfterSegv", "ftp_server.py", kFtpArgs, SIGSEGV},
                                           ServerEndCase{"FtpAfterKill", "ftp_server.py", kFtpArgs, SIGKILL}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
