// SIGTERM (the desktop session ending) in each state of the program, run as
// a child process against the sample servers: it ends well within the
// limit, nothing waits on a box, and the settings are saved. Keys reach the
// program through Qt's VNC platform, as from a user at its screen.
#include "ProgramProcess.h"
#include "VncInput.h"
#include "platform/crypto/Protect.h"
#include "platform/files/IniFile.h"
#include "support/EnvGuard.h"
#include "support/MakerSite.h"
#include "support/SampleServers.h"
#include "support_qt/ModalDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const kSerial = "NOMIN-1-2-3";
// A file of the Nóminas program, on the FTP server (150000 bytes).
const char* const kAutoFile = "FICHERO=/nominas/nominas_setup.exe";

class SessionEndProgramTest : public ProgramTest {
protected:
    // The FTP server sends 2000 bytes a second, so a transfer is still
    // running whenever the session ends.
    static void SetUpTestSuite() { ftp = new FtpServer(SampleDataDir(), 2000); }
    static void TearDownTestSuite()
    {
        delete ftp;
        ftp = nullptr;
    }

    void SetUp() override
    {
        fs::create_directories(sandbox.Path() / "servidor");
        site = std::make_unique<MakerSite>(sandbox.Path() / "servidor", ftp->Port());
        fs::create_directories(destination());
        fs::create_directories(sandbox.File("programa"));
    }

    void WriteSettings(const std::string& password, bool http = false)
    {
        const std::string base = site->BaseUrl();
        std::ofstream(settings()) << "[SERVIDORES]\nURLVERSION=" << base << "\nURLDESCARGAS=" << base
                                  << "\nUSUARIODESCARGAS=" << MakerServer::kDownloadUser
                                  << "\nCLAVEDESCARGAS=" << MakerServer::kDownloadPassword << "\nURLFICHEROS=" << base
                                  << "\nUSUARIOFICHEROS=" << MakerServer::kFileUser
                                  << "\nCLAVEFICHEROS=" << MakerServer::kFilePassword
                                  << "\nFTPCLAVE2=ftpclave02\n[DATOSDEF]\nUSUARIO=" << MakerServer::kEmail
                                  << "\nCLAVE=" << password << "\nNUMSERIE=" << kSerial
                                  << "\nHTTPPROTOCOL=" << (http ? "S" : "") << "\n[CONFIGURACION]\nURLINI=" << base
                                  << "\n";
        password_ = password;
        http_ = http;
    }

    // Starts the program and presses its connect button.
    void StartAndConnect(const QStringList& arguments)
    {
        const int port = ClosedPort();
        Start(arguments, port);
        ASSERT_TRUE(WaitUntil([&] { return input.Connect(port); }, 30000, "the program's screen"));
        input.Mnemonic('c'); // "&Conectar"
    }

    QStringList DownloadArguments() const { return {kAutoFile, QString::fromStdString("DIR=" + destination())}; }

    bool Requested(const std::function<bool(const LoggedRequest&)>& which) const
    {
        const std::vector<LoggedRequest> log = site->Server().Requests();
        return std::any_of(log.begin(), log.end(), which);
    }
    static std::function<bool(const LoggedRequest&)> Action(const std::string& action)
    {
        return [action](const LoggedRequest& r) { return r.Param("ACTION") == action; };
    }
    static std::function<bool(const LoggedRequest&)> Path(const std::string& end)
    {
        return [end](const LoggedRequest& r) { return r.Get("path").ends_with(end); };
    }
    // The request's path and query, as sent, hold text.
    static std::function<bool(const LoggedRequest&)> Holding(const std::string& text)
    {
        return [text](const LoggedRequest& r) {
            return (r.Get("path") + "?" + r.Get("query")).find(text) != std::string::npos;
        };
    }
    // Presses a key now and then until the request arrives: a key typed
    // before its window has the keyboard goes nowhere.
    void PressUntilRequest(std::uint32_t key, const std::function<bool(const LoggedRequest&)>& which,
                           const std::string& what)
    {
        int polls = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (polls++ % 40 == 0)
                    input.Press(key);
                return Requested(which);
            },
            30000, what));
    }
    void WaitForRequest(const std::function<bool(const LoggedRequest&)>& which, const std::string& what)
    {
        ASSERT_TRUE(WaitUntil([&] { return Requested(which); }, 30000, what));
    }

    // The download launch enters the destination folder right before it
    // shows the download window, and processes no message in between: from
    // then on a signal is taken in by the window's own loop.
    void WaitForDownloadWindow()
    {
        const fs::path cwd = "/proc/" + std::to_string(process.processId()) + "/cwd";
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::error_code error;
                return fs::read_symlink(cwd, error) == fs::canonical(destination());
            },
            30000, "the download window"));
    }

    // SIGTERM; the program must end with its settings written.
    void EndsWithSettingsSaved(const std::string& state, int limitMilliseconds = 10000)
    {
        const qint64 took = Terminate(limitMilliseconds);
        std::cout << "[ measured ] SIGTERM " << state << ": ended after " << took << " ms\n";
        RecordProperty("end_ms", static_cast<int>(took));

        TIniFile ended(settings());
        EXPECT_EQ(ended.ReadString("DATOSDEF", "USUARIO", ""), MakerServer::kEmail);
        EXPECT_EQ(ended.ReadString("DATOSDEF", "NUMSERIE", ""), kSerial);
        EXPECT_EQ(ended.ReadString("DATOSDEF", "HTTPPROTOCOL", "<none>"), http_ ? "S" : "");
        const std::string clave = ended.ReadString("DATOSDEF", "CLAVE", "");
        EXPECT_TRUE(IsProtectedText(clave)) << "the settings were not written at the end: " << clave;
        EnvGuard configHome("XDG_CONFIG_HOME", sandbox.File("config"));
        EXPECT_EQ(UnprotectText(clave), password_);
    }

    // No end report, and nothing left but the file's own name.
    void DownloadCancelledAsByTheUser() const
    {
        EXPECT_FALSE(Requested(Action("4")));
        for (const fs::directory_entry& entry : fs::directory_iterator(destination()))
            EXPECT_EQ(entry.path().filename(), "nominas_setup.exe");
    }

    std::string destination() const { return sandbox.File("destino"); }

    static inline FtpServer* ftp = nullptr;
    std::unique_ptr<MakerSite> site;
    VncInput input;
    std::string password_;
    bool http_ = false;
};

TEST_F(SessionEndProgramTest, Idle)
{
    WriteSettings(MakerServer::kPassword);
    Start({});
    WaitUntilItCatchesSigterm();
    EndsWithSettingsSaved("idle");
}

TEST_F(SessionEndProgramTest, Connected)
{
    WriteSettings(MakerServer::kPassword);
    StartAndConnect({});
    // The catalogue's completion asks the size of the one file without it,
    // after the log-in: the window is connected from then on.
    WaitForRequest(Action("6"), "the end of the connect");
    EndsWithSettingsSaved("connected");
}

TEST_F(SessionEndProgramTest, ErrorBoxOpen)
{
    WriteSettings("no-es-la-clave");
    StartAndConnect({});
    // The log-in is refused; nothing processes messages between its reply and
    // the box, so the signal is taken in by the box's loop.
    WaitForRequest(Action("1"), "the log-in");
    EndsWithSettingsSaved("with the wrong-password box open");
    EXPECT_FALSE(Requested(Action("5")));
}

TEST_F(SessionEndProgramTest, DownloadWindowIdle)
{
    WriteSettings(MakerServer::kPassword);
    StartAndConnect(DownloadArguments());
    WaitForDownloadWindow();
    EndsWithSettingsSaved("with the download window idle");
    EXPECT_FALSE(Requested(Action("3")));
}

class SessionEndTransferTest : public SessionEndProgramTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SessionEndTransferTest, DownloadRunningIsCancelled)
{
    const bool http = GetParam();
    WriteSettings(MakerServer::kPassword, http);
    // Over HTTP the program script sends a little, then stalls.
    site->Server().SetFaults(R"([{"match": "getfileprgh", "action": "stall_body", "bytes": 5000, "ms": 60000}])");
    StartAndConnect(DownloadArguments());
    WaitForDownloadWindow();
    // Enter starts the run.
    PressUntilRequest(VncInput::kReturn, Action("3"), "the start report");
    if (http)
        WaitForRequest(Path("getfileprgh.php"), "the transfer");
    EndsWithSettingsSaved(http ? "with an HTTP download running" : "with an FTP download running");
    DownloadCancelledAsByTheUser();
}

INSTANTIATE_TEST_SUITE_P(FtpAndHttp, SessionEndTransferTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Http" : "Ftp"; });

// A request the server never answers, made while no window message is
// processed: the program's own time-out (10 s for the scripts, 20 s for the
// rest) is far off, the server's stall further still.
constexpr const char* kStallForever = R"([{"match": "%1", "action": "stall", "ms": 120000}])";
// Well below the shortest of the program's time-outs.
constexpr int kWellBeforeTheTimeOut = 5000;

struct StalledRequest {
    const char* name;
    // Text of the request's path and query.
    const char* match;
    const char* state;

    friend void PrintTo(const StalledRequest& request, std::ostream* out) { *out << request.name; }
};

class SessionEndStalledTest : public SessionEndProgramTest, public ::testing::WithParamInterface<StalledRequest> {};

TEST_P(SessionEndStalledTest, ConnectSequenceWaitingOnAStalledRequest)
{
    const StalledRequest& stalled = GetParam();
    WriteSettings(MakerServer::kPassword);
    site->Server().SetFaults(QString(kStallForever).arg(stalled.match).toStdString());
    StartAndConnect({});
    WaitForRequest(Holding(stalled.match), stalled.state);
    EndsWithSettingsSaved(std::string("with the connect sequence waiting on ") + stalled.state, kWellBeforeTheTimeOut);
}

INSTANTIATE_TEST_SUITE_P(
    EachRequest, SessionEndStalledTest,
    ::testing::Values(StalledRequest{"VersionFile", "tarvel.ini", "the version file"},
                      StalledRequest{"FirstScript", "getfilecnf.php?FILE=conf.ini", "the first script"},
                      StalledRequest{"LogIn", "ACTION=1", "the log-in"},
                      StalledRequest{"CatalogueCompletion", "ACTION=6", "the catalogue's completion"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionEndProgramTest, DownloadWaitingOnAStalledStartReport)
{
    WriteSettings(MakerServer::kPassword);
    site->Server().SetFaults(QString(kStallForever).arg("ACTION=3").toStdString());
    StartAndConnect(DownloadArguments());
    WaitForDownloadWindow();
    PressUntilRequest(VncInput::kReturn, Action("3"), "the start report");
    EndsWithSettingsSaved("with a download waiting on its start report", kWellBeforeTheTimeOut);
    // The transfer that follows is cancelled.
    DownloadCancelledAsByTheUser();
}

// An FTP server that has none of the program's folders and stops answering
// once it refused one: behind the program's box "No se encuentra el
// directorio" its connection is still logged in, and silent.
class SilentFtpServerTest : public SessionEndProgramTest {
protected:
    void SetUp() override
    {
        const fs::path data = sandbox.Path() / "ftp-vacio";
        fs::create_directories(data / "prg");
        fs::copy_file(fs::path(SampleDataDir()) / "server.json", data / "server.json");
        silent = std::make_unique<FtpServer>(data.string(), 0, FtpServer::Answers::UntilARefusal);
        fs::create_directories(sandbox.Path() / "servidor");
        site = std::make_unique<MakerSite>(sandbox.Path() / "servidor", silent->Port());
        fs::create_directories(destination());
        fs::create_directories(sandbox.File("programa"));
    }

    // Connects, starts the download and waits for the folder's refusal; the
    // box follows at once.
    void ReachTheFolderBox()
    {
        WriteSettings(MakerServer::kPassword);
        StartAndConnect(DownloadArguments());
        WaitForDownloadWindow();
        int polls = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                if (polls++ % 40 == 0)
                    input.Press(VncInput::kReturn); // starts the run
                return Received("CWD") == 1;
            },
            30000, "the folder's refusal"));
        std::this_thread::sleep_for(1s);
        answered = silent->Commands().size();
    }
    std::size_t Received(const std::string& command) const
    {
        const std::vector<std::string> commands = silent->Commands();
        return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), command));
    }
    // What the server received since the box came up.
    std::vector<std::string> SinceTheBox() const
    {
        const std::vector<std::string> all = silent->Commands();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(answered, all.size())), all.end()};
    }

    std::unique_ptr<FtpServer> silent;
    std::size_t answered = 0;
};

// The box's answer closes the connection: the goodbye waits at most a
// second, and the Abort/Retry/Ignore question follows; Retry connects again.
TEST_F(SilentFtpServerTest, AnsweringTheBoxBringsTheQuestionWithinTwoSeconds)
{
    ReachTheFolderBox();
    const auto answeredAt = std::chrono::steady_clock::now();
    input.Press(VncInput::kReturn); // "Aceptar"
    int polls = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (polls++ % 2 == 0)
                input.Mnemonic('r'); // "&Reintentar", once the question is up
            return Received("CONNECT") == 2;
        },
        30000, "the question's Retry"));
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - answeredAt);
    std::cout << "[ measured ] the question came and was answered " << took.count() << " ms after the box\n";
    EXPECT_LT(took.count(), 2000);
    EXPECT_EQ(SinceTheBox().front(), "QUIT");
}

// SIGTERM behind the box ends the program within the limit, and the server
// receives nothing more: no goodbye, no next command.
TEST_F(SilentFtpServerTest, SigtermBehindTheBoxEndsAtOnceSendingNothing)
{
    ReachTheFolderBox();
    EndsWithSettingsSaved("with a silent FTP server behind the folder's box", 2000);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(SinceTheBox(), std::vector<std::string>{});
}

TEST_F(SessionEndProgramTest, UpdateWindowDownloading)
{
    WriteSettings(MakerServer::kPassword);
    site->WriteWww("descargas/setup.sh", std::string(200000, '#'));
    site->WriteVersionFile("[ZEPLO]\nVERSION=9.9\nURLUPDATE=${FILESERVER}/descargas/setup.sh\n");
    site->Server().SetFaults(R"([{"match": "setup.sh", "action": "stall_body", "bytes": 5000, "ms": 60000}])");
    StartAndConnect({});
    WaitForRequest(Path("tarvel.ini"), "the version file");
    // The offer's default answer is to update now.
    PressUntilRequest(VncInput::kReturn, Path("setup.sh"), "the installer's download");
    EndsWithSettingsSaved("with the update window downloading");
    EXPECT_FALSE(Requested(Action("1")));
    // The cut installer is not left behind, whole or as a temporary file.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sandbox.File("tmp"))) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name != "setup.sh" && !name.ends_with(".part")) << entry.path();
    }
}

// The update's message written in full blocks: its box is the only large
// dark block the program ever shows, so the test can see that it is up.
class UpdateMessageTest : public SessionEndProgramTest {
protected:
    static constexpr std::size_t kMessageUp = 20000;

    // Connects and answers the offer, so the update's message is up; the
    // installer's reply never comes.
    void OpenUpdateMessage()
    {
        WriteSettings(MakerServer::kPassword);
        std::string blocks;
        for (int word = 0; word < 16; ++word) {
            for (int i = 0; i < 20; ++i)
                blocks += "\u2588";
            blocks += ' ';
        }
        site->WriteWww("descargas/setup.sh", std::string(200000, '#'));
        site->WriteVersionFile("[ZEPLO]\nVERSION=9.9\nURLUPDATE=${FILESERVER}/descargas/setup.sh\nMENSAJE=" + blocks +
                               "\n");
        site->Server().SetFaults(R"([{"match": "setup.sh", "action": "stall", "ms": 60000}])");
        StartAndConnect({});
        WaitForRequest(Path("tarvel.ini"), "the version file");
        // The offer's default answer is to update now. A key typed before
        // its box has the keyboard goes nowhere, so Return is pressed again
        // now and then, never once the message is up.
        // The screen's own dark parts (its edges, texts, a window not yet
        // painted) count as the least seen so far.
        std::size_t before = SIZE_MAX;
        std::size_t dark = 0;
        int polls = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::vector<std::uint32_t> screen = input.Screen();
                if (screen.empty())
                    return false; // the window thread is busy
                dark = VncInput::DarkPixels(screen);
                if (before != SIZE_MAX && dark >= before + kMessageUp)
                    return true;
                before = std::min(before, dark);
                if (polls++ % 100 == 0)
                    input.Press(VncInput::kReturn);
                return false;
            },
            30000, "the update's message"));
        std::cout << "[ measured ] the update's message up: " << dark << " dark pixels, " << before << " before\n";
    }
};

// The box's session-end answer is its "Aceptar", and yet nothing follows:
// no installer request, no update window waiting on it, and the program
// ends well within the limit though the installer's reply never comes.
TEST_F(UpdateMessageTest, SigtermWhileItIsUpStartsNoDownload)
{
    OpenUpdateMessage();
    EndsWithSettingsSaved("with the update's message open", 2000);
    EXPECT_FALSE(Requested(Path("setup.sh")));
}

// Without a session end the message leads on to the installer's download.
TEST_F(UpdateMessageTest, AnsweredItLeadsToTheDownload)
{
    OpenUpdateMessage();
    EXPECT_FALSE(Requested(Path("setup.sh")));
    PressUntilRequest(VncInput::kReturn, Path("setup.sh"), "the installer's download");
}

} // namespace
