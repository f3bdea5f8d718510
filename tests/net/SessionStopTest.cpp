// The session's stop (SIGTERM) ends a running request within one wait of
// its loop, whatever its events, follows no redirect, and lets no new
// request start. Every request here would otherwise wait a minute: only the
// stop ends it early.
#include "platform/SessionStop.h"
#include "net/EventLog.h"
#include "platform/net/FtpClient.h"
#include "platform/net/HttpClient.h"
#include "support/SampleServers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::string kVisor = "/descargas/visor/visor_setup.exe";
constexpr int kMinute = 60000;

// Asks for the stop from another thread once started() holds, as the
// signal handler does from wherever the signal lands.
class StopWhen {
public:
    explicit StopWhen(std::function<bool()> started)
        : thread_([started = std::move(started)] {
              const auto give_up = std::chrono::steady_clock::now() + 30s;
              while (!started() && std::chrono::steady_clock::now() < give_up)
                  std::this_thread::sleep_for(10ms);
              RequestSessionStop();
          })
    {}
    ~StopWhen() { thread_.join(); }
    StopWhen(const StopWhen&) = delete;
    StopWhen& operator=(const StopWhen&) = delete;

private:
    std::thread thread_;
};

class SessionStopTest : public MakerServerTest {
protected:
    SessionStopTest() { ResetSessionStop(); }
    ~SessionStopTest() override { ResetSessionStop(); }

    static std::string Url(const std::string& path) { return server->BaseUrl() + path; }
    static HttpRequest Patient()
    {
        HttpRequest request;
        request.ConnectTimeout = kMinute;
        request.ReadTimeout = kMinute;
        return request;
    }
    static std::string Closed(const std::string& host) { return "Se ha cerrado la conexión con el servidor " + host; }
};

TEST_F(SessionStopTest, AStalledRequestWithoutWorkEventsEndsAsClosed)
{
    struct Case {
        std::string faults;
        std::string path;
        // The request is waiting on the server: what the stop must interrupt.
        std::function<bool(std::size_t received)> waiting;
    };
    const std::vector<Case> cases = {
        {R"([{"match": "tarvel", "action": "stall", "ms": 120000}])", "/tarvel/tarvel.ini",
         [](std::size_t) { return server->Requests().size() == 1; }},
        {R"([{"match": "descargas", "action": "stall_body", "bytes": 5000, "ms": 120000}])", kVisor,
         [](std::size_t received) { return received == 5000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ResetSessionStop();
        server->ClearLog();
        server->SetFaults(c.faults);
        HttpClient http;
        std::atomic<std::size_t> received{0};
        const DataSink sink = [&](const char*, std::size_t size) { received += size; };
        try {
            StopWhen stop([&] { return c.waiting(received); });
            http.Get(Url(c.path), sink, Patient());
            ADD_FAILURE() << "the request ended without the stop";
        } catch (const ENetClosed& error) {
            EXPECT_EQ(std::string(error.what()), Closed("127.0.0.1"));
        }
        EXPECT_FALSE(http.Connected());

        // The same client works again once the session goes on.
        ResetSessionStop();
        server->ClearFaults();
        EXPECT_EQ(http.Get(Url(kVisor), Patient()), ReadFileBytes(SampleDataDir() + "/www" + kVisor));
    }
}

// Once the stop is requested nothing new starts, whatever the request's
// events: it fails at once as a cancelled one, before it raises an event or
// sends a byte. The update window's download and a download window's file
// have work events, and so would otherwise run to their end.
TEST_F(SessionStopTest, ARequestAskedForAfterTheStopStartsNothing)
{
    FtpServer ftpServer;
    struct Case {
        const char* what;
        std::function<void(EventLog&)> request;
    };
    const auto patientFtp = [&](FtpClient& ftp) {
        UseSampleFtpAccount(ftp, ftpServer.Port());
        ftp.ConnectTimeout = kMinute;
    };
    const std::vector<Case> cases = {
        {"HTTP without work events, on a kept connection",
         [](EventLog& events) {
             HttpClient http;
             http.Get(Url("/tarvel/tarvel.ini"));
             server->ClearLog();
             http.OnStatus = [&](TIdStatus status, const std::string&) {
                 events.events.push_back(EventLog::Name(status));
             };
             RequestSessionStop();
             http.Get(Url("/tarvel/tarvel.ini"), Patient());
         }},
        {"HTTP with work events",
         [](EventLog& events) {
             HttpClient http;
             events.Attach(http);
             RequestSessionStop();
             http.Get(
                 Url(kVisor), [](const char*, std::size_t) { ADD_FAILURE() << "a byte arrived"; }, Patient());
         }},
        {"an FTP log-in",
         [&](EventLog& events) {
             FtpClient ftp;
             patientFtp(ftp);
             events.Attach(ftp);
             RequestSessionStop();
             ftp.Connect();
         }},
        {"an FTP file, logged in before the stop",
         [&](EventLog& events) {
             FtpClient ftp;
             patientFtp(ftp);
             ftp.Connect();
             ftp.ChangeDir("/conta/2024");
             events.Attach(ftp);
             RequestSessionStop();
             ftp.Get("conta_setup.exe", [](const char*, std::size_t) { ADD_FAILURE() << "a byte arrived"; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSessionStop();
        server->ClearLog();
        EventLog events;
        try {
            c.request(events);
            ADD_FAILURE() << "a request ran after the stop";
        } catch (const ENetClosed& error) {
            EXPECT_EQ(std::string(error.what()), Closed("127.0.0.1"));
        }
        EXPECT_TRUE(server->Requests().empty());
        EXPECT_TRUE(events.events.empty()) << events.events.front();
        EXPECT_TRUE(events.counts.empty());
    }
}

TEST_F(SessionStopTest, AnFtpLogInEndsThoughTheClientHasWorkHandlers)
{
    // The log-in raises no work events, whatever handlers the client has:
    // the download window's would only run during the file's transfer.
    SilentListener silent; // connected, never greeted
    FtpClient ftp;
    UseSampleFtpAccount(ftp, silent.Port());
    ftp.ConnectTimeout = kMinute;
    ftp.ReadTimeout = kMinute;
    std::atomic<bool> connecting{false};
    ftp.OnStatus = [&](TIdStatus status, const std::string&) {
        if (status == TIdStatus::hsConnecting)
            connecting = true;
    };
    ftp.OnWork = [](TWorkMode, std::int64_t) {};
    try {
        StopWhen stop([&] { return connecting.load(); });
        ftp.Connect();
        ADD_FAILURE() << "connected without a greeting";
    } catch (const ENetClosed& error) {
        EXPECT_EQ(std::string(error.what()), Closed("127.0.0.1"));
    }
    EXPECT_FALSE(ftp.Connected());
}

TEST_F(SessionStopTest, ARequestWithWorkEventsEndsAtTheNextStep)
{
    // Its window would cancel it from a work event, but may be behind a box
    // that processes no work event: the network layer does not wait for it.
    server->SetFaults(R"([{"match": "descargas", "action": "stall_body", "bytes": 5000, "ms": 60000}])");
    HttpClient http;
    int afterStop = 0;
    http.OnWork = [&](TWorkMode, std::int64_t count) {
        if (SessionStopRequested())
            ++afterStop;
        else if (count > 0)
            RequestSessionStop();
    };
    EXPECT_THROW(http.Get(Url(kVisor), Patient()), ENetClosed);
    EXPECT_EQ(afterStop, 0);
    EXPECT_FALSE(http.Connected());
}

// The update's download follows redirects: one answered after the stop
// must not lead to a request for the new address, with work events or not.
TEST_F(SessionStopTest, ARedirectAnsweredAfterTheStopIsNotFollowed)
{
    server->SetFaults(
        R"([{"match": "tarvel", "action": "redirect", "location": "/descargas/visor/visor_setup.exe", "ms": 500}])");
    for (const bool withWork : {true, false}) {
        SCOPED_TRACE(withWork ? "with work events" : "without work events");
        ResetSessionStop();
        server->ClearLog();
        HttpClient http;
        HttpRequest request = Patient();
        request.HandleRedirects = true;
        try {
            if (withWork) {
                // Stalled work events come while the server waits to answer.
                http.OnWork = [](TWorkMode, std::int64_t) { RequestSessionStop(); };
                http.Get(
                    Url("/tarvel/tarvel.ini"), [](const char*, std::size_t) {}, request);
            } else {
                StopWhen stop([] { return server->Requests().size() == 1; });
                http.Get(Url("/tarvel/tarvel.ini"), request);
            }
            ADD_FAILURE() << "the request ended without the stop";
        } catch (const ENetClosed&) {
        }
        // The redirect comes 500 ms after the request: a request it led to
        // would be logged by now.
        std::this_thread::sleep_for(700ms);
        const std::vector<LoggedRequest> log = server->Requests();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].Get("path"), "/tarvel/tarvel.ini");
    }
}

} // namespace
