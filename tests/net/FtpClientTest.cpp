/*
 * Runs an FTP client against sample servers on the local machine and compares what it downloads
 * with the files on disk. Most tests share one server, which outlives them all, while each test
 * builds its own clients, so no connection passes from one test to the next. The usual path is
 * Account, Connect, ChangeDir and Get, and an EventLog is attached before Connect so that it sees
 * the connection from its start. Tests that need a slow or silent server, or other data, start
 * their own.
 */
#include "platform/net/FtpClient.h"
#include "net/EventLog.h"
#include "net/TestClock.h"
#include "platform/crypto/Md5.h"
#include "platform/net/HttpClient.h"
#include "support/EnvGuard.h"
#include "support/SampleServers.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The leading slash serves two uses: ChangeDir takes the folder as absolute, and SampleBytes can
// append it straight to "/prg".
const std::string kFolder = "/conta/2024";
const std::string kFile = "conta_setup.exe";

// Reads the expected bytes from disk, apart from the client under test. The server's "/conta/2024"
// is "prg/conta/2024" below the sample data folder.
std::string SampleBytes()
{
    return ReadFileBytes(SampleDataDir() + "/prg" + kFolder + "/" + kFile);
}

// GoogleTest makes a new fixture object for each test, so the shared server has to be static.
class FtpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new FtpServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // Port 0 stands for the shared server; a test with its own server passes that one's port. Call
    // it before setting anything else on the client, as it writes the account and the connect
    // time-out.
    static void Account(FtpClient& ftp, int port = 0)
    {
        UseSampleFtpAccount(ftp, port ? port : server->Port());
        ftp.ConnectTimeout = 5000;
    }

    static FtpServer* server;
};

FtpServer* FtpClientTest::server = nullptr;

TEST_F(FtpClientTest, EnvironmentProxySettingsAreNotUsed)
{
    // Nothing listens on this port, so a client that obeyed one of the variables would fail to
    // connect instead of getting the file.
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort());
    // The vector keeps the guards alive to the end of the test, so the variables are set for both
    // modes.
    std::vector<std::unique_ptr<EnvGuard>> proxies;
    for (const char* name : {"ftp_proxy", "all_proxy", "http_proxy", "FTP_PROXY", "ALL_PROXY", "HTTP_PROXY"})
        proxies.push_back(std::make_unique<EnvGuard>(name, closed));
    for (const bool passive : {false, true}) {
        FtpClient ftp;
        Account(ftp);
        ftp.Passive = passive;
        ftp.Connect();
        ftp.ChangeDir(kFolder);
        std::string bytes;
        ftp.Get(kFile, [&](const char* data, std::size_t size) { bytes.append(data, size); });
        EXPECT_EQ(bytes, SampleBytes()) << (passive ? "passive" : "active");
    }
}

TEST_F(FtpClientTest, RetrievesAFileInActiveAndPassiveMode)
{
    // In active mode the server opens the data connection to the client, in passive mode the
    // client opens it, so each mode takes a different path for the same file.
    for (const bool passive : {false, true}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        FtpClient ftp;
        Account(ftp);
        ftp.Passive = passive;
        ftp.Connect();
        EXPECT_TRUE(ftp.Connected());
        ftp.ChangeDir(kFolder);
        std::ostringstream out;
        ftp.Get(kFile, out);
        EXPECT_EQ(out.str(), SampleBytes());
        // The control connection serves a second file.
        std::ostringstream again;
        ftp.Get(kFile, again);
        EXPECT_EQ(again.str().size(), SampleBytes().size());
        ftp.Disconnect();
        EXPECT_FALSE(ftp.Connected());
    }
}

TEST_F(FtpClientTest, AccountsOfTheTableLogIn)
{
    struct Case {
        std::string user;
        std::string password;
    };
    const std::vector<Case> cases = {
        {"anonymous", "descargas@norvex.example"},
        {"norvex01", "ftpclave01"},
        {"norvex13", "ftpclave13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        FtpClient ftp;
        Account(ftp);
        ftp.Username = c.user;
        ftp.Password = c.password;
        ftp.Connect();
        // A relative folder straight after the log-in: the bytes match "prg/demos", so an account
        // starts at the root of the served tree.
        ftp.ChangeDir("demos");
        std::string bytes;
        ftp.Get("conta_demo.exe", [&](const char* data, std::size_t size) { bytes.append(data, size); });
        EXPECT_EQ(bytes, ReadFileBytes(SampleDataDir() + "/prg/demos/conta_demo.exe"));
    }
}

TEST_F(FtpClientTest, ARefusedLogInRaisesAndLeavesTheClientDisconnected)
{
    // A wrong password for a good account, an unknown user with another account's password, and no
    // password at all.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"norvex01", "mala"},
        {"nadie", "ftpclave01"},
        {"norvex01", ""},
    };
    for (const auto& [user, password] : cases) {
        SCOPED_TRACE(std::string(user).append("/").append(password));
        FtpClient ftp;
        Account(ftp);
        EventLog log;
        log.Attach(ftp);
        ftp.Username = user;
        ftp.Password = password;
        try {
            ftp.Connect();
            ADD_FAILURE() << "log-in accepted";
        } catch (const EFtpLoginError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("rechazado"), std::string::npos) << message;
            // An empty text is found at position 0 of every string, so this check would fail for
            // the case without a password.
            if (!password.empty()) {
                EXPECT_EQ(message.find(password), std::string::npos) << message;
            }
        }
        EXPECT_FALSE(ftp.Connected());
        // The status events follow the connection to its close.
        const std::vector<std::string> expected = {"resolving", "connecting", "disconnected"};
        // "connected" is missing because for FTP it comes only once the log-in is accepted.
        EXPECT_EQ(log.events, expected);
        EXPECT_THROW(ftp.ChangeDir(kFolder), ENetClosed);
    }
}

TEST_F(FtpClientTest, AMissingFolderKeepsTheConnection)
{
    FtpClient ftp;
    Account(ftp);
    ftp.Connect();
    EXPECT_THROW(ftp.ChangeDir("/no/existe"), EFtpFolderError);
    EXPECT_TRUE(ftp.Connected());
    ftp.ChangeDir(kFolder);
    std::ostringstream out;
    ftp.Get(kFile, out);
    EXPECT_EQ(out.str(), SampleBytes());
}

TEST_F(FtpClientTest, AMissingFileRaises)
{
    FtpClient ftp;
    Account(ftp);
    ftp.Connect();
    ftp.ChangeDir(kFolder);
    std::ostringstream out;
    EXPECT_THROW(ftp.Get("no_existe.exe", out), EFtpFileError);
    // The error must come without a single byte written to the caller's stream.
    EXPECT_TRUE(out.str().empty());
}

TEST_F(FtpClientTest, FoldersAreRelativeToTheCurrentOneUnlessAbsolute)
{
    FtpClient ftp;
    Account(ftp);
    ftp.Connect();
    ftp.ChangeDir("conta");
    // Each relative step starts from the folder before it, so "conta" and then "2024/" lead to
    // /conta/2024, trailing slash or not. The later "/demos" starts again from the root.
    ftp.ChangeDir("2024/");
    std::ostringstream out;
    ftp.Get(kFile, out);
    EXPECT_EQ(out.str(), SampleBytes());
    ftp.ChangeDir("/demos");
    std::ostringstream demo;
    ftp.Get("conta_demo.exe", demo);
    EXPECT_EQ(demo.str().size(), 120000u);
}

// Names with blanks, "&", "%", "#" and non-ASCII bytes travel as path
// segments; control characters never reach the server as commands.
TEST_F(FtpClientTest, FolderAndFileNamesAreSentAsTheyStand)
{
    Sandbox data;
    std::filesystem::copy_file(SampleDataDir() + "/server.json", data.File("server.json"));
    // Put into an address unescaped, "#" would start a fragment, "?" a query and "%" an escape,
    // and the server would look for another name. Getting the content back shows that the whole
    // name arrived.
    const std::string folder = "con espacios & más #1";
    const std::string name = "año 50% ?.txt";
    data.Write("prg/" + folder + "/" + name, "contenido");
    FtpServer own(data.Path().string());
    FtpClient ftp;
    Account(ftp, own.Port());
    ftp.Connect();
    ftp.ChangeDir("/" + folder);
    std::ostringstream out;
    ftp.Get(name, out);
    EXPECT_EQ(out.str(), "contenido");

    // A line break ends an FTP command, so this name sent raw would become two commands, the
    // second one deleting the file just read.
    EXPECT_THROW(ftp.Get("x\r\nDELE " + name, out), ENetError);
    EXPECT_THROW(ftp.ChangeDir("a\r\nRMD x"), ENetError);
}

TEST_F(FtpClientTest, OnlyPlainHostNamesAndCleanAccountsAreUsed)
{
    // Only Host differs from a working set-up, so the error can come only from the host's form:
    // empty, with a scheme, a path, a blank, a leading dash or a user part.
    for (const std::string host : {"", "ftp://127.0.0.1", "127.0.0.1/x", "host name", "-x", "a@b"}) {
        FtpClient ftp;
        Account(ftp);
        ftp.Host = host;
        EXPECT_THROW(ftp.Connect(), ENetError) << host;
    }
    FtpClient ftp;
    Account(ftp);
    ftp.Password = "x\r\nDELE y";
    EXPECT_THROW(ftp.Connect(), EFtpLoginError);
}

TEST_F(FtpClientTest, ARefusedOptionEndsTheLogInNamingIt)
{
    // An account longer than libcurl takes: sent without it, the log-in
    // would go out as another user.
    FtpClient ftp;
    // With a closed port, a client that ignored the refused option would end in a connect error,
    // whose text differs from the one compared below.
    Account(ftp, ClosedPort());
    ftp.Username = std::string(9'000'000, 'u'); // NOLINT(bugprone-string-constructor): beyond libcurl's limit
    try {
        ftp.Connect();
        ADD_FAILURE() << "connected";
    } catch (const ENetError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "La biblioteca de red no admite el valor dado a la opción CURLOPT_USERNAME");
    }
    EXPECT_FALSE(ftp.Connected());
}

TEST_F(FtpClientTest, ConnectFailuresRaiseReadableErrors)
{
    const std::vector<std::string> closed = {"resolving", "connecting", "disconnected"};
    {
        FtpClient ftp;
        Account(ftp, ClosedPort());
        EventLog log;
        log.Attach(ftp);
        try {
            ftp.Connect();
            ADD_FAILURE() << "connected";
        } catch (const ENetError& error) {
            EXPECT_NE(std::string(error.what()).find("No se ha podido conectar"), std::string::npos);
        }
        EXPECT_EQ(log.events, closed);
    }
    SilentListener silent; // the greeting never comes
    FtpClient ftp;
    Account(ftp, silent.Port());
    EventLog log;
    log.Attach(ftp);
    // Set after Account, which would put back its 5000 ms.
    ftp.ConnectTimeout = 300;
    ASSERT_EQ(ftp.ReadTimeout, 0);
    try {
        ftp.Connect();
        ADD_FAILURE() << "connected";
    } catch (const ENetTimeout& error) {
        // With no read time-out, only the connect time-out can end the wait.
        EXPECT_EQ(std::string(error.what()), "Tiempo de espera agotado en la conexión con el servidor 127.0.0.1");
    }
    EXPECT_FALSE(ftp.Connected());
    EXPECT_EQ(log.events, closed);
}

TEST_F(FtpClientTest, EventsComeInOrder)
{
    FtpClient ftp;
    Account(ftp);
    EventLog log;
    log.Attach(ftp);
    ftp.Connect();
    ftp.ChangeDir(kFolder);
    std::ostringstream out;
    ftp.Get(kFile, out);
    ftp.Disconnect();
    const std::string size = std::to_string(SampleBytes().size());
    // Work events go to log.counts and not to log.events, so "end" follows "begin" directly here.
    const std::vector<std::string> expected = {"resolving", "connecting",    "connected",   "begin " + size,
                                               "end",       "disconnecting", "disconnected"};
    EXPECT_EQ(log.events, expected);
    // Stops the test here if there are no counts, since back() on an empty vector is undefined.
    ASSERT_FALSE(log.counts.empty());
    EXPECT_EQ(log.counts.back(), static_cast<std::int64_t>(SampleBytes().size()));
}

TEST_F(FtpClientTest, AbortFromAWorkEventEndsTheTransferAndTheConnection)
{
    FtpServer slow(SampleDataDir(), 64 * 1024); // about four seconds for the file
    FtpClient ftp;
    Account(ftp, slow.Port());
    EventLog log;
    log.Attach(ftp);
    std::int64_t abortedAt = -1;
    log.onWork = [&](std::int64_t count) {
        // An event with count 0 is let pass, so that some bytes have arrived when the abort comes.
        // The test on abortedAt keeps the first count and makes Abort run once.
        if (count > 0 && abortedAt < 0) {
            abortedAt = count;
            ftp.Abort();
        }
    };
    ftp.Connect();
    ftp.ChangeDir(kFolder);
    std::ostringstream out;
    EXPECT_THROW(ftp.Get(kFile, out), ENetClosed);
    // The transfer ended at the abort: no byte was taken and no work event
    // raised after it, long before the server had sent the file.
    EXPECT_EQ(static_cast<std::int64_t>(out.str().size()), abortedAt);
    EXPECT_EQ(log.counts.back(), abortedAt);
    EXPECT_LT(out.str().size(), SampleBytes().size());
    EXPECT_FALSE(ftp.Connected());
    // An aborted transfer still raises its end event, so each begin has its end.
    EXPECT_EQ(log.events.back(), "end");
    // No silent new log-in: a new Connect is needed.
    EXPECT_THROW(ftp.Get(kFile, out), ENetClosed);
    ftp.Connect();
    ftp.ChangeDir(kFolder);
    std::ostringstream again;
    log.onWork = nullptr;
    ftp.Get("conta_datos.zip", again);
    EXPECT_EQ(again.str().size(), 70001u);
}

TEST_F(FtpClientTest, WorkEventsKeepComingOnASlowTransfer)
{
    FtpServer slow(SampleDataDir(), 128 * 1024); // about two seconds for the file
    FtpClient ftp;
    Account(ftp, slow.Port());
    // The transfer's time is the clock's, whatever the machine's speed.
    TestClock clock = TestClock::Stepped(std::chrono::milliseconds(10));
    // The client and the log read the same clock, so the gaps between logged times can be held
    // against the client's own spacing of events.
    ftp.SetClock(clock.Now());
    EventLog log;
    log.Attach(ftp);
    log.clock = clock.Now();
    ftp.Connect();
    ftp.ChangeDir(kFolder);
    std::ostringstream out;
    ftp.Get(kFile, out);
    EXPECT_EQ(out.str(), SampleBytes());
    const auto total = static_cast<std::int64_t>(SampleBytes().size());
    // Counts of 0 and of the full size are left out, since they could come from a transfer that
    // reports only its start and its end.
    EXPECT_GE(std::count_if(log.counts.begin(), log.counts.end(), [&](std::int64_t n) { return n > 0 && n < total; }),
              2)
        << "events while the bytes arrive, not only at the end";
    // Equal neighbours pass: an event may come with no new bytes since the one before.
    EXPECT_TRUE(std::is_sorted(log.counts.begin(), log.counts.end()));
    ASSERT_FALSE(log.counts.empty());
    EXPECT_EQ(log.counts.back(), total);
    // At most one event each 50 ms, but for the last one, which ends the transfer.
    for (std::size_t i = 1; i + 1 < log.workTimes.size(); ++i)
        EXPECT_GE(log.workTimes[i] - log.workTimes[i - 1], std::chrono::milliseconds(50)) << i;
}

} // namespace

namespace {

TEST(SampleServers, TheGroupFilesNameTheFtpServersPort)
{
    SampleServers servers;
    HttpClient http;
    HttpRequest request;
    request.Fields.BasicAuthentication = true;
    request.Fields.Username = MakerServer::kFileUser;
    request.Fields.Password = MakerServer::kFilePassword;
    request.Fields.AuthServer = servers.maker.BaseUrl();
    // The SID is the MD5 of "DSCRGA" followed by the file name, so it has to change along with
    // FILE.
    const std::string text = http.Get(
        servers.maker.BaseUrl() + "/php/tarvel/getfilecnf.php?FILE=demos.ini&SID=" + Md5String("DSCRGAdemos.ini"),
        request);
    // The line end is part of the search, so that port 2121 is not found in a line "port=21210".
    EXPECT_NE(text.find("port=" + std::to_string(servers.ftp.Port()) + "\n"), std::string::npos) << text;

    FtpClient ftp;
    ftp.Host = "127.0.0.1";
    ftp.Port = servers.ftp.Port();
    ftp.Username = "anonymous";
    ftp.Password = "descargas@norvex.example";
    ftp.Connect();
    ftp.ChangeDir("/demos");
    std::ostringstream out;
    ftp.Get("nominas_demo.exe", out);
    EXPECT_EQ(out.str().size(), 80000u);
}

} // namespace
