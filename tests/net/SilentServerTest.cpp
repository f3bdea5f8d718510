// A server that stops answering costs at most the bounds: closing the
// connection waits for its goodbye at most NetTransfer::kGoodbyeWait, with the
// client's wait event raised meanwhile, and a command's reply at most the reply
// time-out. At the session's end the connection is dropped at once and the
// server receives nothing more. The sample FTP server goes silent once it has
// refused a folder, as in a download whose folder the server does not have.
#include "platform/SessionStop.h"
#include "platform/net/FtpClient.h"
#include "platform/net/NetTransfer.h"
#include "support/SampleServers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Long enough that only the bound under test can end a wait: libcurl's own
// waits would last this long.
constexpr int kPatient = 8000;

// Ends, by the session's stop, a wait the code under test failed to bound,
// so a fault fails the test instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(Clock::duration after)
        : thread_([this, after] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, after, [this] { return finished_; }))
                  RequestSessionStop();
          })
    {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

class SilentServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new FtpServer(SampleDataDir(), 0, FtpServer::Answers::UntilARefusal); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    SilentServerTest() { ResetSessionStop(); }
    ~SilentServerTest() override { ResetSessionStop(); }

    // Logged in, then refused a folder: the server answers nothing more.
    void SilenceAfterLogIn(FtpClient& ftp)
    {
        ftp.Host = "127.0.0.1";
        ftp.Port = server->Port();
        ftp.Username = FtpServer::kUser;
        ftp.Password = FtpServer::kPassword;
        ftp.ConnectTimeout = kPatient;
        ftp.ReadTimeout = kPatient;
        ftp.ReplyTimeout = kPatient;
        ftp.OnWait = [this] { ++waits; };
        ftp.Connect();
        EXPECT_THROW(ftp.ChangeDir("/no-existe"), EFtpFolderError);
        ASSERT_TRUE(ftp.Connected());
        commandsBefore = server->Commands().size();
    }

    // The commands the server received since it went silent.
    std::vector<std::string> CommandsSinceSilence() const
    {
        const std::vector<std::string> all = server->Commands();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(commandsBefore, all.size())), all.end()};
    }

    static inline FtpServer* server = nullptr;
    int waits = 0;
    std::size_t commandsBefore = 0;
};

TEST_F(SilentServerTest, ClosingWaitsForTheGoodbyeAtMostItsBoundAndAtTheSessionEndNotAtAll)
{
    struct Case {
        const char* what;
        bool sessionEnded;
        bool byTheClientsEnd;
    };
    for (const Case& c : {Case{"Disconnect", false, false}, Case{"the client's end", false, true},
                          Case{"Disconnect at the session's end", true, false},
                          Case{"the client's end at the session's end", true, true}}) {
        SCOPED_TRACE(c.what);
        ResetSessionStop();
        waits = 0;
        auto ftp = std::make_unique<FtpClient>();
        SilenceAfterLogIn(*ftp);
        if (c.sessionEnded)
            RequestSessionStop();
        const Watchdog watchdog(5s);
        const auto start = Clock::now();
        if (c.byTheClientsEnd)
            ftp.reset();
        else
            ftp->Disconnect();
        const auto took = Clock::now() - start;
        if (!c.sessionEnded) {
            EXPECT_FALSE(SessionStopRequested()) << "the close was not bounded";
        }
        // Whatever was sent has been read by now.
        std::this_thread::sleep_for(300ms);
        if (c.sessionEnded) {
            EXPECT_LT(took, 200ms);
            EXPECT_EQ(waits, 0);
            EXPECT_EQ(CommandsSinceSilence(), std::vector<std::string>{});
        } else {
            EXPECT_LT(took, NetTransfer::kGoodbyeWait + 500ms);
            EXPECT_GE(took, NetTransfer::kGoodbyeWait - 100ms) << "the goodbye's answer was not awaited";
            // A window goes on processing its messages; a client that is
            // being destroyed raises nothing into its owner.
            if (c.byTheClientsEnd) {
                EXPECT_EQ(waits, 0);
            } else {
                EXPECT_GE(waits, 10);
            }
            EXPECT_EQ(CommandsSinceSilence(), std::vector<std::string>{"QUIT"});
        }
        if (ftp) {
            EXPECT_FALSE(ftp->Connected());
        }
    }
}

TEST_F(SilentServerTest, ACommandsReplyWaitsAtMostTheReplyTimeOut)
{
    FtpClient ftp;
    SilenceAfterLogIn(ftp);
    // The transfer itself has no read time-out: only the reply's bound ends it.
    ftp.ReadTimeout = 0;
    ftp.ReplyTimeout = 1000;
    const Watchdog watchdog(6s);
    try {
        ftp.Get("conta_setup.exe", [](const char*, std::size_t) {});
        ADD_FAILURE() << "a silent server's file arrived";
    } catch (const ENetClosed&) {
        ADD_FAILURE() << "the reply was not bounded";
    } catch (const ENetTimeout& error) {
        EXPECT_EQ(std::string(error.what()), "Tiempo de espera agotado en la conexión con el servidor 127.0.0.1");
    }
}

} // namespace
