// A server that stops answering costs at most the bounds: closing the
// connection waits for its goodbye at most NetTransfer::kGoodbyeWait, with the
// client's wait event raised meanwhile, and a command's reply at most the reply
// time-out. At the session's end the connection is dropped at once and the
// server receives nothing more. The sample FTP server goes silent once it has
// refused a folder, as in a download whose folder the server does not have,
// or once it has sent a file, before its last answer.
#include "platform/SessionStop.h"
#include "platform/net/FtpClient.h"
#include "platform/net/NetTransfer.h"
#include "support/SampleServers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
    static void SetUpTestSuite()
    {
        server = new FtpServer(SampleDataDir(), 0, FtpServer::Answers::UntilARefusal);
        sendsNoEnd = new FtpServer(SampleDataDir(), 0, FtpServer::Answers::UntilAFileIsSent);
    }
    static void TearDownTestSuite()
    {
        delete server;
        delete sendsNoEnd;
        server = sendsNoEnd = nullptr;
    }
    SilentServerTest() { ResetSessionStop(); }
    ~SilentServerTest() override { ResetSessionStop(); }

    static void Account(FtpClient& ftp, const FtpServer& on)
    {
        UseSampleFtpAccount(ftp, on.Port());
        ftp.ConnectTimeout = kPatient;
        ftp.ReadTimeout = kPatient;
        ftp.ReplyTimeout = kPatient;
    }

    // Logged in, then refused a folder: the server answers nothing more.
    void SilenceAfterLogIn(FtpClient& ftp)
    {
        Account(ftp, *server);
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
    static inline FtpServer* sendsNoEnd = nullptr;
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

// libcurl waits for a transfer's last answer inside its own step, where no
// event comes: the reply time-out bounds that wait, and the session's end
// stops it within about a second.
TEST_F(SilentServerTest, ATransfersLastAnswerWaitsAtMostTheReplyTimeOutOrTheSessionsEnd)
{
    const std::string file = SampleDataDir() + "/prg/conta/2024/conta_setup.exe";
    const std::size_t size = ReadFileBytes(file).size();
    for (const bool sessionEnds : {false, true}) {
        SCOPED_TRACE(sessionEnds ? "the session ends" : "the reply time-out");
        ResetSessionStop();
        FtpClient ftp;
        Account(ftp, *sendsNoEnd);
        ftp.ReadTimeout = 0;
        ftp.ReplyTimeout = sessionEnds ? kPatient : 1000;
        ftp.Connect();
        ftp.ChangeDir("/conta/2024");
        std::atomic<std::size_t> received{0};
        std::atomic<Clock::rep> stoppedAt{0};
        std::thread stopper;
        if (sessionEnds) {
            stopper = std::thread([&] {
                const auto give_up = Clock::now() + 10s;
                while (received < size && Clock::now() < give_up)
                    std::this_thread::sleep_for(10ms);
                // libcurl is waiting for the last answer by now.
                std::this_thread::sleep_for(300ms);
                stoppedAt = Clock::now().time_since_epoch().count();
                RequestSessionStop();
            });
        }
        const Watchdog watchdog(6s);
        try {
            ftp.Get("conta_setup.exe", [&](const char*, std::size_t bytes) { received += bytes; });
            ADD_FAILURE() << "the transfer ended without its last answer";
        } catch (const ENetClosed&) {
            EXPECT_TRUE(sessionEnds) << "the wait was not bounded";
        } catch (const ENetTimeout&) {
            EXPECT_FALSE(sessionEnds);
        }
        const auto endedAt = Clock::now();
        if (stopper.joinable())
            stopper.join();
        EXPECT_EQ(received, size);
        if (sessionEnds) {
            EXPECT_LT(endedAt - Clock::time_point(Clock::duration(stoppedAt)), 1500ms);
        }
    }
}

} // namespace
