/*
 * Runs an HTTP client against sample servers on the local machine and checks both sides: what Get
 * returns or raises, and what the server logged. A test may first give the server faults for
 * matching paths; an HttpRequest then carries the settings of one call, and the body comes back as
 * text, into a stream or through a callback. The tests of the first fixture share one server, so
 * those that count requests over several rounds clear its log in between. The TLS tests start a
 * server for each certificate, and percentEncode is checked on its own and through the server.
 */
#include "platform/net/HttpClient.h"
#include "net/EventLog.h"
#include "net/TestClock.h"
#include "platform/crypto/Md5.h"
#include "platform/net/UrlQuery.h"
#include "support/EnvGuard.h"
#include "support/SampleServers.h"
#include "support/TlsAuthority.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace {

// Starts with a slash, as it is appended both to the server's address and to the "www" folder on
// disk.
const std::string kVisor = "/descargas/visor/visor_setup.exe";

class HttpClientTest : public MakerServerTest {
protected:
    static std::string Url(const std::string& path) { return server->BaseUrl() + path; }
    static std::string VisorBytes() { return ReadFileBytes(SampleDataDir() + "/www" + kVisor); }
    // Only fills in the request. The authServer names the server the account belongs to, and the
    // tests below show that the account is left out when the address of the request does not match
    // it.
    static HttpRequest WithAccount(const std::string& authServer, const std::string& user, const std::string& password)
    {
        HttpRequest request;
        request.Fields.BasicAuthentication = true;
        request.Fields.Username = user;
        request.Fields.Password = password;
        request.Fields.AuthServer = authServer;
        return request;
    }
};

TEST_F(HttpClientTest, GetsTheBodyAsTextIntoAStreamAndPieceByPiece)
{
    HttpClient http;
    const std::string expected = VisorBytes();
    EXPECT_EQ(http.Get(Url(kVisor)), expected);

    std::ostringstream stream;
    http.Get(Url(kVisor), stream);
    EXPECT_EQ(stream.str(), expected);

    std::string pieces;
    // The callback may run many times for one body, so the pieces are appended and compared only
    // at the end.
    http.Get(Url(kVisor), [&](const char* data, std::size_t size) { pieces.append(data, size); });
    EXPECT_EQ(pieces, expected);
    EXPECT_EQ(http.ResponseCode(), 200);
}

TEST_F(HttpClientTest, SendsTheRequestFields)
{
    HttpClient http;
    HttpRequest request;
    request.Fields.ContentType = "text/html";
    request.Fields.CustomHeaders = {"X-Prueba: uno", "X-Malo: a\r\nX-Inyectado: b"};
    http.Get(Url("/tarvel/tarvel.ini"), request);
    const auto requests = server->Requests();
    // An assertion that ends the test, because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    // The test sets only the content type; the Accept and User-Agent values are what the client
    // sends by itself.
    EXPECT_EQ(requests[0].Get("accept"), "text/html, */*");
    EXPECT_EQ(requests[0].Get("user_agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(requests[0].Get("content_type"), "text/html");
}

TEST_F(HttpClientTest, CredentialsGoOnlyToTheAccountsOwnServer)
{
    struct Case {
        std::string authServer;
        std::string user;
        std::string password;
        bool sent;
    };
    const std::string own = server->BaseUrl();
    const std::vector<Case> cases = {
        {own, MakerServer::kFileUser, MakerServer::kFilePassword, true},
        {own + "/", MakerServer::kFileUser, MakerServer::kFilePassword, true},
        {"HTTP://127.0.0.1:" + std::to_string(server->Port()), MakerServer::kFileUser, "x", true},
        {"http://127.0.0.1:" + std::to_string(ClosedPort()), MakerServer::kFileUser, "x", false},
        {"https://127.0.0.1:" + std::to_string(server->Port()), MakerServer::kFileUser, "x", false},
        {"http://localhost:" + std::to_string(server->Port()), MakerServer::kFileUser, "x", false},
        {"", MakerServer::kFileUser, "x", false},
        // An empty account would still send "Basic Og==".
        {own, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.authServer + " " + c.user);
        // The server is shared by all cases, so without this the second case would find two
        // requests.
        server->ClearLog();
        HttpClient http;
        http.Get(Url("/tarvel/tarvel.ini"), WithAccount(c.authServer, c.user, c.password));
        const auto requests = server->Requests();
        ASSERT_EQ(requests.size(), 1u);
        // The log holds the words "true" and "false" for whether the header came, not the header
        // itself.
        EXPECT_EQ(requests[0].Get("authorization"), c.sent ? "true" : "false");
        if (c.sent) {
            EXPECT_EQ(requests[0].Get("auth_user"), c.user);
        }
    }
}

TEST_F(HttpClientTest, AnAddressWithoutSchemeGetsNoCredentials)
{
    // libcurl still reaches a scheme-less address (as http), so only the
    // missing origin keeps the account from it.
    const std::string bare = "127.0.0.1:" + std::to_string(server->Port());
    struct Case {
        std::string authServer;
        std::string url;
    };
    // The scheme is missing from both addresses, then only from the account's server, then only
    // from the request.
    const std::vector<Case> cases = {
        {bare, bare + "/tarvel/tarvel.ini"},
        {bare, Url("/tarvel/tarvel.ini")},
        {server->BaseUrl(), bare + "/tarvel/tarvel.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.authServer + " " + c.url);
        server->ClearLog();
        HttpClient http;
        const HttpRequest request = WithAccount(c.authServer, MakerServer::kFileUser, MakerServer::kFilePassword);
        // Finding the file's text proves that the request was served, so the missing header below
        // is not the effect of a failed request.
        EXPECT_NE(http.Get(c.url, request).find("[ZEPLO]"), std::string::npos);
        const auto requests = server->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Get("authorization"), "false");
    }
}

TEST_F(HttpClientTest, RedirectsAreAnErrorUnlessFollowed)
{
    // The match also takes in "/viejo" with a query behind it, as the first request shows.
    server->SetFaults(R"([{"match": "/viejo", "action": "redirect", "location": "/tarvel/tarvel.ini"}])");
    HttpClient http;
    try {
        http.Get(Url("/viejo?CLAVE=secreta"));
        FAIL() << "a redirect was taken as a success";
    } catch (const EHttpError& error) {
        EXPECT_EQ(error.ResponseCode(), 302);
        // The message must not show the query's value, while EffectiveUrl below keeps the whole
        // address for the program's own use.
        EXPECT_EQ(std::string(error.what()).find("secreta"), std::string::npos);
    }
    EXPECT_EQ(http.EffectiveUrl(), Url("/viejo?CLAVE=secreta"));
    HttpRequest follow;
    follow.HandleRedirects = true;
    EXPECT_NE(http.Get(Url("/viejo"), follow).find("[ZEPLO]"), std::string::npos);
    // After a followed redirect this is the address that finally answered, not the one asked for.
    EXPECT_EQ(http.EffectiveUrl(), Url("/tarvel/tarvel.ini"));
    // Nothing of a request stays for the next one.
    EXPECT_THROW(http.Get(Url("/viejo")), EHttpError);
}

TEST_F(HttpClientTest, RedirectsLeadOnlyToHttpAndHttps)
{
    server->SetFaults(R"([{"match": "/a-ftp", "action": "redirect", "location": "ftp://127.0.0.1/x"},
                          {"match": "/a-fichero", "action": "redirect", "location": "file:///etc/passwd"}])");
    HttpClient http;
    HttpRequest follow;
    follow.HandleRedirects = true;
    for (const std::string path : {"/a-ftp", "/a-fichero"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(http.Get(Url(path), follow), ENetError);
    }
    // The same limit holds for the address the caller gives, not only for the target of a
    // redirect.
    EXPECT_THROW(http.Get("file:///etc/passwd", follow), ENetError);
    EXPECT_THROW(http.Get("ftp://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", follow), ENetError);
}

TEST_F(HttpClientTest, ARedirectToAnotherServerCarriesNoCredentials)
{
    MakerServer other;
    server->SetFaults(R"([{"match": "/fuera", "action": "redirect", "location": ")" + other.BaseUrl() +
                      R"(/tarvel/tarvel.ini"}])");
    HttpClient http;
    HttpRequest request = WithAccount(server->BaseUrl(), "usuario", "secreta");
    request.HandleRedirects = true;
    http.Get(Url("/fuera"), request);
    ASSERT_EQ(server->Requests().size(), 1u);
    // The first server must get the account; otherwise its absence at the second one would prove
    // nothing.
    EXPECT_EQ(server->Requests()[0].Get("authorization"), "true");
    ASSERT_EQ(other.Requests().size(), 1u);
    EXPECT_EQ(other.Requests()[0].Get("authorization"), "false");
}

// Every failure is an exception with a readable text that carries neither
// the query nor the account.
TEST_F(HttpClientTest, FailuresRaiseReadableErrorsWithoutQueryOrAccount)
{
    struct Case {
        std::string faults;
        std::string url;
        std::string fragment; // expected in the message
        long code;            // expected HTTP status, 0 for a transport failure
    };
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort());
    // The first three rows are answers with an error status. The others fail in transport: no
    // reply, a body cut after 1000 bytes, a closed port and an address that cannot be parsed.
    const std::vector<Case> cases = {
        {R"([{"match": "/x", "action": "status", "code": 500}])", Url("/x"), "500", 500},
        {"[]", Url("/no-existe.txt"), "404", 404},
        {R"([{"match": "/x", "action": "status", "code": 401}])", Url("/x"), "401", 401},
        {R"([{"match": "/x", "action": "drop"}])", Url("/x"), "sin responder", 0},
        {R"([{"match": "/descargas", "action": "truncate", "bytes": 1000}])", Url(kVisor), "antes de terminar", 0},
        {"[]", refused + "/x", "No se ha podido conectar", 0},
        {"[]", "http://nombre no valido/", "no es válida", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.faults);
        // Each case sets its own list, and "[]" leaves the server without faults.
        server->SetFaults(c.faults);
        HttpClient http;
        const HttpRequest request = WithAccount(server->BaseUrl(), "usuario", "contrasena-secreta");
        // No address in the table has a query, so each one gets this SID, whose name and value
        // must not turn up in a transport error's message.
        const std::string url = c.url + (c.url.find('?') == std::string::npos ? "?SID=firma-secreta" : "");
        try {
            std::ostringstream sink;
            http.Get(url, sink, request);
            ADD_FAILURE() << "no error";
        } catch (const EHttpError& error) {
            EXPECT_EQ(error.ResponseCode(), c.code);
            EXPECT_NE(std::string(error.what()).find(c.fragment), std::string::npos) << error.what();
        } catch (const ENetError& error) {
            const std::string message = error.what();
            // A row that expects an HTTP status must not end up in this handler: its code, such as
            // 404, would fail here.
            EXPECT_EQ(c.code, 0) << message;
            EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
            EXPECT_EQ(message.find("firma-secreta"), std::string::npos) << message;
            EXPECT_EQ(message.find("contrasena"), std::string::npos) << message;
            // The name is looked for as well as the value, so the query has to be dropped whole,
            // not just masked.
            EXPECT_EQ(message.find("SID"), std::string::npos) << message;
        }
    }
}

TEST_F(HttpClientTest, ReadTimeOutEndsAStalledRequest)
{
    // The server would send the rest after three seconds: the time-out ends
    // the request before, having taken only what came before the stall.
    struct Case {
        std::string faults;
        std::string path;
        std::size_t beforeStall;
    };
    const std::vector<Case> cases = {
        {R"([{"match": "tarvel", "action": "stall", "ms": 3000}])", "/tarvel/tarvel.ini", 0},
        {R"([{"match": "descargas", "action": "stall_body", "bytes": 5000, "ms": 3000}])", kVisor, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        server->SetFaults(c.faults);
        HttpClient http;
        EventLog log;
        log.Attach(http);
        HttpRequest request;
        // A tenth of the server's pause of 3000 ms, so the two cannot be confused even on a slow
        // machine.
        request.ReadTimeout = 300;
        std::string received;
        EXPECT_THROW(
            http.Get(
                Url(c.path), [&](const char* data, std::size_t size) { received.append(data, size); }, request),
            ENetTimeout);
        EXPECT_EQ(received.size(), c.beforeStall);
        // An upper bound and not an equality, since an event may come before all of the first
        // bytes are in, and the case that stalls before the body has none to count.
        for (const std::int64_t count : log.counts)
            EXPECT_LE(count, static_cast<std::int64_t>(c.beforeStall));
        // The connection cannot be kept after a time-out: the late rest of this reply would be
        // read as the start of the next one.
        EXPECT_FALSE(http.Connected());
    }
}

TEST_F(HttpClientTest, TimeSpentInAnEventIsNotTheServersSilence)
{
    // A work event during the server's pause takes a minute of the
    // transfer's clock (a question on screen): the pause is within the
    // time-out only when that minute does not count as the server's silence.
    server->SetFaults(R"([{"match": "descargas", "action": "stall_body", "bytes": 5000, "ms": 1000}])");
    HttpClient http;
    TestClock clock = TestClock::Running();
    http.SetClock(clock.Now());
    HttpRequest request;
    // The server's real pause of 1000 ms fits into this limit; with the minute added it would be
    // 61,000 ms and the request would time out.
    request.ReadTimeout = 3000;
    bool asked = false;
    http.OnWork = [&](TWorkMode, std::int64_t count) {
        // The clock jumps once only, although several events may report 5000 bytes while the
        // server pauses.
        if (count == 5000 && !asked)
            clock.Jump(std::chrono::minutes(1));
        asked = asked || count == 5000;
    };
    EXPECT_EQ(http.Get(Url(kVisor), request), VisorBytes());
    // Without this the test could pass with no event during the pause, and so without the jump it
    // is about.
    EXPECT_TRUE(asked);
}

TEST_F(HttpClientTest, AServerThatAcceptsButNeverAnswersTimesOut)
{
    SilentListener silent;
    HttpClient http;
    EventLog log;
    log.Attach(http);
    HttpRequest request;
    // Both limits are 300 ms, so the duration cannot tell which one ended the request; the text of
    // the error does.
    request.ReadTimeout = 300;
    request.ConnectTimeout = 300;
    try {
        http.Get("http://127.0.0.1:" + std::to_string(silent.Port()) + "/", request);
        ADD_FAILURE() << "answered";
    } catch (const ENetTimeout& error) {
        // Connected, the request sent, then the read time-out: no answer began.
        EXPECT_EQ(std::string(error.what()), "Tiempo de espera agotado esperando la respuesta del servidor 127.0.0.1");
    }
    // "connected" comes here although nothing answers, because an HTTP connection is complete
    // before the server says anything. With no body there is neither "begin" nor "end".
    const std::vector<std::string> expected = {"resolving", "connecting", "connected", "disconnected"};
    EXPECT_EQ(log.events, expected);
    EXPECT_FALSE(http.Connected());
}

TEST_F(HttpClientTest, EventsComeInOrderAndTheConnectionIsKept)
{
    HttpClient http;
    EventLog log;
    log.Attach(http);
    const std::string size = std::to_string(VisorBytes().size());

    http.Get(Url(kVisor));
    EXPECT_TRUE(http.Connected());
    http.Get(Url(kVisor));
    http.Disconnect();
    EXPECT_FALSE(http.Connected());
    // The second request brings only its own "begin" and "end": it runs on the connection the
    // first one opened, which stays until Disconnect.
    const std::vector<std::string> expected = {"resolving",     "connecting", "connected",     "begin " + size, "end",
                                               "begin " + size, "end",        "disconnecting", "disconnected"};
    EXPECT_EQ(log.events, expected);
    ASSERT_FALSE(log.counts.empty());
    EXPECT_EQ(log.counts.back(), static_cast<std::int64_t>(VisorBytes().size()));
    EXPECT_TRUE(std::is_sorted(log.counts.begin(), log.counts.end()));
    EXPECT_EQ(server->Requests().size(), 2u);
}

TEST_F(HttpClientTest, ABodyOfUnannouncedLengthBeginsWithMinusOne)
{
    server->SetFaults(R"([{"match": "descargas", "action": "no_length"}])");
    HttpClient http;
    EventLog log;
    log.Attach(http);
    EXPECT_EQ(http.Get(Url(kVisor)), VisorBytes());
    ASSERT_GE(log.events.size(), 4u);
    // Index 3 is the first event after "resolving", "connecting" and "connected"; -1 says that the
    // length is not known.
    EXPECT_EQ(log.events[3], "begin -1");
    EXPECT_EQ(log.counts.back(), static_cast<std::int64_t>(VisorBytes().size()));
}

TEST_F(HttpClientTest, WorkEventsKeepComingWhileTheServerStalls)
{
    // The server holds the rest back far longer than the read time-out; the
    // transfer's clock steps at each reading, so the events raised before
    // the time-out do not depend on the machine's speed.
    server->SetFaults(R"([{"match": "descargas", "action": "stall_body", "bytes": 5000, "ms": 60000}])");
    HttpClient http;
    TestClock clock = TestClock::Stepped(std::chrono::milliseconds(50));
    http.SetClock(clock.Now());
    EventLog log;
    log.Attach(http);
    HttpRequest request;
    // At 50 ms for each reading of the clock, the 2000 ms are used up after about 40 readings,
    // however little real time has passed.
    request.ReadTimeout = 2000;
    std::string received;
    EXPECT_THROW(http.Get(
                     Url(kVisor), [&](const char* data, std::size_t size) { received.append(data, size); }, request),
                 ENetTimeout);
    EXPECT_EQ(received.size(), 5000u);
    // Repeated counts of 5000 are events raised while no new byte came in.
    const auto stalled = std::count(log.counts.begin(), log.counts.end(), 5000);
    EXPECT_GE(stalled, 3) << "two seconds of silence must still raise work events";
}

TEST_F(HttpClientTest, DisconnectFromAWorkEventEndsTheTransferAtOnce)
{
    server->SetFaults(R"([{"match": "descargas", "action": "stall_body", "bytes": 5000, "ms": 5000}])");
    HttpClient http;
    EventLog log;
    log.Attach(http);
    std::int64_t disconnectedAt = -1;
    log.onWork = [&](std::int64_t count) {
        // Set at every event without a guard, because the check for a single count below already
        // shows that no second event came.
        disconnectedAt = count;
        http.Disconnect();
    };
    std::string received;
    EXPECT_THROW(http.Get(Url(kVisor), [&](const char* data, std::size_t size) { received.append(data, size); }),
                 ENetClosed);
    // The server holds the rest back for five seconds: the transfer ended at
    // the disconnect, with no byte and no work event after it.
    EXPECT_EQ(log.counts.size(), 1u);
    EXPECT_EQ(static_cast<std::int64_t>(received.size()), disconnectedAt);
    EXPECT_LT(received.size(), VisorBytes().size());
    EXPECT_FALSE(http.Connected());
    // With fewer than three events the unsigned index below would wrap round to a huge number.
    ASSERT_GE(log.events.size(), 3u);
    // Disconnect raises its two status events from inside the work event, and the transfer ends
    // only after that, so "end" comes last here and not before "disconnecting".
    EXPECT_EQ(log.events[log.events.size() - 3], "disconnecting");
    EXPECT_EQ(log.events[log.events.size() - 2], "disconnected");
    EXPECT_EQ(log.events.back(), "end");

    // The client works again afterwards, on a new connection.
    server->ClearFaults();
    EXPECT_EQ(http.Get(Url(kVisor)), VisorBytes());
}

TEST_F(HttpClientTest, ARequestFromInsideAnEventIsRefused)
{
    HttpClient http;
    bool refused = false;
    // The exception is caught inside the handler; if it got out, it would stop the outer transfer,
    // as the next test shows. The outer body must still arrive whole.
    http.OnWorkBegin = [&](TWorkMode, std::int64_t) {
        try {
            http.Get(Url("/tarvel/tarvel.ini"));
        } catch (const ENetBusy&) {
            refused = true;
        }
    };
    EXPECT_EQ(http.Get(Url(kVisor)), VisorBytes());
    EXPECT_TRUE(refused);
}

TEST_F(HttpClientTest, AnEventThatThrowsStopsTheTransferAndLeavesTheClientUsable)
{
    HttpClient http;
    http.OnWorkBegin = [](TWorkMode, std::int64_t) { throw Exception("parado"); };
    EXPECT_THROW(http.Get(Url(kVisor)), Exception);
    // Without removing the handler the next Get would throw as well.
    http.OnWorkBegin = nullptr;
    EXPECT_EQ(http.Get(Url(kVisor)), VisorBytes());
}

TEST_F(HttpClientTest, CookiesOfTheServerGoBackToIt)
{
    // One client makes both requests, because the cookie of the first reply is kept in the client.
    HttpClient http;
    const HttpRequest request =
        WithAccount(server->BaseUrl(), MakerServer::kDownloadUser, MakerServer::kDownloadPassword);
    // The hash is made from the plain mail address, while the query below carries it
    // percent-encoded.
    const std::string sid = Md5String(std::string("DSCRGA") + MakerServer::kEmail + MakerServer::kPassword);
    EXPECT_EQ(http.Get(Url("/php/tarvel/checkDownload.php?ACTION=1&EMAIL=" + percentEncode(MakerServer::kEmail) +
                           "&PASS=" + MakerServer::kPassword + "&SID=" + sid),
                       request),
              "1042");
    http.Get(Url("/tarvel/tarvel.ini"));
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Get("cookie"), "");
    // The second request names no account and no cookie, yet sends the one the server set with its
    // first reply.
    EXPECT_EQ(requests[1].Get("cookie"), "sesion=1042");
}

// A reply read into memory stops at its limit while it arrives, announced
// length or not, and the caller gets an error like any failed request.
TEST_F(HttpClientTest, AReplyOverItsLimitStopsAtTheLimit)
{
    // 256 shifted left by 20 bits is 268,435,456 bytes, far above the limit of 512.
    const std::uint64_t huge = 256ull << 20;
    // An announced length shows the excess before any of the body arrives; without it, only
    // counting the bytes as they come can.
    for (const bool announce : {true, false}) {
        SCOPED_TRACE(announce ? "announced" : "unannounced");
        server->SetFaults(R"([{"match": ".md5", "action": "huge", "bytes": )" + std::to_string(huge) +
                          R"(, "announce": )" + (announce ? "true" : "false") + "}]");
        HttpClient http;
        HttpRequest request;
        request.MaxBody = 512;
        std::uint64_t taken = 0;
        try {
            http.Get(
                Url("/descargas/visor/visor_setup.exe.md5"), [&](const char*, std::size_t size) { taken += size; },
                request);
            ADD_FAILURE() << "a reply over the limit was taken";
        } catch (const ENetError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "La respuesta del servidor 127.0.0.1 supera el tamaño máximo admitido (512 bytes)");
        }
        EXPECT_LE(taken, 512u);
        // The connection is given up because the rest of the oversized body would still be coming
        // in on it.
        EXPECT_FALSE(http.Connected());

        // The text Get keeps its default limit when the caller names none.
        EXPECT_THROW(http.Get(Url("/descargas/visor/visor_setup.exe.md5")), ENetError);
        // The client goes on working afterwards.
        server->ClearFaults();
        // The same request with its limit of 512 succeeds now, as the real file has 32 bytes, the
        // length of an MD5 in hexadecimal.
        EXPECT_EQ(http.Get(Url("/descargas/visor/visor_setup.exe.md5"), request).size(), 32u);
    }
    // A reply of exactly the limit is whole.
    HttpClient http;
    HttpRequest request;
    // Equal to the reply's length, so the limit itself is still allowed.
    request.MaxBody = 32;
    EXPECT_EQ(http.Get(Url("/descargas/visor/visor_setup.exe.md5"), request).size(), 32u);
}

// libcurl sends a request again when a reused connection closes without a
// reply: a request that changes the server's state goes on a fresh one.
TEST_F(HttpClientTest, AFreshConnectionRequestReachesTheServerOnce)
{
    // The empty match applies the fault to every path.
    server->SetFaults(R"([{"match": "", "action": "drop_reused"}])");
    // Counts the logged requests whose parameter N has the given value, so each request below can
    // be followed by its own N.
    const auto count = [](const std::string& value) {
        int n = 0;
        for (const LoggedRequest& logged : server->Requests())
            n += logged.Param("N") == value;
        return n;
    };
    {
        // The switch works: on a kept connection the second request is repeated.
        HttpClient http;
        http.Get(Url("/tarvel/tarvel.ini?N=1"));
        http.Get(Url("/tarvel/tarvel.ini?N=2"));
        // Logged once on the kept connection, which the server closes without a reply, and once
        // more when libcurl repeats it on a new one.
        EXPECT_EQ(count("2"), 2);
    }
    server->ClearLog();
    HttpClient http;
    EventLog log;
    log.Attach(http);
    HttpRequest fresh;
    fresh.FreshConnection = true;
    // Sent without the fresh setting, so that it leaves an open connection that "b" would reuse if
    // the setting did nothing.
    http.Get(Url("/tarvel/tarvel.ini?N=a"));
    for (const std::string n : {"b", "c"})
        EXPECT_NE(http.Get(Url("/tarvel/tarvel.ini?N=" + n), fresh).find("[ZEPLO]"), std::string::npos);
    for (const std::string n : {"a", "b", "c"})
        EXPECT_EQ(count(n), 1) << n;
    EXPECT_FALSE(http.Connected()) << "a fresh connection is not kept";
}

TEST_F(HttpClientTest, EnvironmentProxySettingsAreNotUsed)
{
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort());
    std::vector<std::unique_ptr<EnvGuard>> proxies;
    for (const char* name :
         {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY"})
        proxies.push_back(std::make_unique<EnvGuard>(name, closed));
    // Created after the variables are set, so it would meet them whether it read them at its
    // creation or at the request.
    HttpClient http;
    EXPECT_EQ(http.Get(Url(kVisor)), VisorBytes());
}

// Holds one certificate authority for all its tests. The servers are made in each test, since a
// server gets its certificate when it is constructed.
class HttpsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { authority = new TlsAuthority(); }
    static void TearDownTestSuite()
    {
        delete authority;
        authority = nullptr;
    }
    static inline TlsAuthority* authority = nullptr;
};

TEST_F(HttpsTest, ADownloadWorksWhenTheAuthorityIsTrusted)
{
    const ServerCertificate certificate = authority->Issue({"IP:127.0.0.1"});
    MakerServer secure(SampleDataDir(), 21, &certificate);
    // Kept in a variable so that the trust lasts through the request below.
    TrustedAuthority trust(authority->CaFile());
    HttpClient http;
    EXPECT_EQ(http.Get(secure.BaseUrl() + kVisor), ReadFileBytes(SampleDataDir() + "/www" + kVisor));
    ASSERT_EQ(secure.Requests().size(), 1u);
}

TEST_F(HttpsTest, AnUntrustedOrForeignCertificateIsRefusedNamingTheHost)
{
    TlsAuthority stranger;
    // Each certificate leaves one thing wrong: this one has the right authority but another host,
    // the next the right host but a strange authority, and the last is right in itself but used
    // without trusting its authority.
    const ServerCertificate foreign = authority->Issue({"DNS:otro.example"});
    const ServerCertificate untrusted = stranger.Issue({"IP:127.0.0.1"});
    const ServerCertificate good = authority->Issue({"IP:127.0.0.1"});
    struct Case {
        const char* what;
        const ServerCertificate* certificate;
        bool trust;
    };
    for (const Case& c : {Case{"another host's", &foreign, true}, Case{"untrusted", &untrusted, true},
                          Case{"not trusted by this program", &good, false}}) {
        SCOPED_TRACE(c.what);
        MakerServer secure(SampleDataDir(), 21, c.certificate);
        // A pointer, so that a case can go without the trust; it is released at the end of each
        // round and does not reach the next case.
        std::unique_ptr<TrustedAuthority> trust;
        if (c.trust)
            trust = std::make_unique<TrustedAuthority>(authority->CaFile());
        HttpClient http;
        try {
            http.Get(secure.BaseUrl() + kVisor);
            ADD_FAILURE() << "the certificate was accepted";
        } catch (const ENetError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "El certificado del servidor 127.0.0.1 no es válido o no es de confianza");
        }
        // The check belongs to the TLS handshake, which comes before the request, so neither path
        // nor headers may have reached the server.
        EXPECT_TRUE(secure.Requests().empty()) << "no request may pass a refused certificate";
    }
}

TEST(PercentEncode, KeepsUnreservedBytesAndEncodesEveryOther)
{
    // A blank becomes %20 and not "+", and "ñ" gives two escapes because it is two bytes in UTF-8.
    // The last row passes its length of 4, since a string built from the literal alone would end
    // at the zero byte.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a&b=c", "a%26b%3Dc"},
        {"dos palabras", "dos%20palabras"},
        {"ñ", "%C3%B1"},
        {"50%+/?#", "50%25%2B%2F%3F%23"},
        {std::string("\0\r\n\xff", 4), "%00%0D%0A%FF"},
    };
    for (const auto& [raw, encoded] : cases)
        EXPECT_EQ(percentEncode(raw), encoded) << raw;
    // A mail address keeps the bytes it names, and only those.
    EXPECT_EQ(percentEncode("a+b@c.es ñ&", PlainBytes::Unreserved().With("@+")), "a+b@c.es%20%C3%B1%26");
    // A zero byte is easily taken for one of the allowed characters, as a search in a C string
    // also matches its terminator.
    EXPECT_EQ(percentEncode(std::string("\0@", 2), PlainBytes::Unreserved().With("@")), "%00@");
}

// An option libcurl refuses is an error naming it, not a request sent
// without it: here an address longer than the library takes, which would
// otherwise leave the previous request's address in place.
TEST_F(HttpClientTest, ARefusedOptionEndsTheRequestNamingIt)
{
    HttpClient http;
    // Leaves a valid address in the client, the one a later request would fall back on if the
    // refusal went unnoticed.
    EXPECT_EQ(http.Get(Url(kVisor)), VisorBytes());
    server->ClearLog();
    try {
        http.Get(Url("/" + std::string(9'000'000, 'a'))); // NOLINT(bugprone-string-constructor): beyond libcurl's limit
        ADD_FAILURE() << "the request went out";
    } catch (const ENetError& error) {
        // The handler would also take a derived class, so the name is compared to make sure of the
        // exact type.
        EXPECT_STREQ(error.ClassName(), "ENetError");
        EXPECT_EQ(std::string(error.what()), "La biblioteca de red no admite el valor dado a la opción CURLOPT_URL");
    }
    // The log was cleared after the first download, so an empty one means that the refused request
    // never went out.
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_EQ(http.Get(Url(kVisor)), VisorBytes());
}

TEST_F(HttpClientTest, EncodedValuesReachTheServerAsTheyStand)
{
    // Sent raw, each of these would change the query: "a&b=c" would arrive as V=a with a second
    // parameter b, and "#" would cut off the rest, W included.
    const std::vector<std::string> values = {"a&b=c", "dos palabras", "ñandú", "50%+", "x?y#z"};
    HttpClient http;
    for (const std::string& value : values) {
        server->ClearLog();
        // The path does not exist, so Get raises an error, but the server has logged the request
        // by then and the log is what counts here.
        EXPECT_THROW(http.Get(Url("/nada?V=" + percentEncode(value) + "&W=1")), EHttpError);
        const auto requests = server->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Param("V"), value);
        // W stands after the value, so its arrival shows that the value neither ended the query
        // early nor ran on into the next parameter.
        EXPECT_EQ(requests[0].Param("W"), "1");
    }
}

} // namespace
