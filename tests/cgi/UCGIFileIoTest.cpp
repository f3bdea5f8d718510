/*
 * Exercises the signed HTTP client and its helpers for signatures, escaping and status replies,
 * mostly against a local sample server. The fixture points a context at that server; a test then
 * builds a client, adjusts its account, script or base URL, makes a request and compares the
 * reply, the error or the boxes shown. The server's request log is the second witness: it tells
 * which parameters, account and signature arrived, or that nothing was sent. Faults scripted on
 * the server stand in for broken replies and have to be set before the request they apply to. The
 * log keeps growing within a test, so counts cover everything sent since the test began or last
 * cleared it.
 */
#include "client/UCGIFileIo.h"

#include "client/DownloadReports.h"
#include "client/ServerSettings.h"
#include "platform/SysUtils.h"
#include "platform/crypto/Md5.h"
#include "support/SampleServers.h"
#include "support/Sandbox.h"
#include "support/ScriptedUi.h"
#include "support_client/SampleServerSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string_view>

namespace {

// The texts raised for status 0 and status -7, which most of the failure cases below end with.
const std::string kStatus0 = "Error desconocido en el servidor";
const std::string kStatus7 = "El fichero seleccionado no existe en el servidor";
const std::string kCheckScript = "/php/tarvel/checkDownload.php";
const std::string kProgram = "/conta/2024/conta_setup.exe";

// Gives the message of the exception, or empty text when nothing is raised; the tables use empty
// for "passes". Only Exception and its descendants are caught, so anything else ends the test.
std::string Message(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return error.Message();
    }
    return {};
}

// A reply is a status only if the whole of it, without the blanks and control characters around
// it, reads as a number with a message of its own. Other replies are data and pass, including
// other numbers such as 1042 or -8.
TEST(CheckServerReply, StatusCodesRaiseTheirMessagesAndEverythingElsePasses)
{
    struct Case {
        std::string reply;
        std::string message; // empty: passes
    };
    // Hexadecimal forms count as numbers, so "$0" is status 0 and "-$7" is -7. 4294967289 is 2 to
    // the power of 32 less 7: cut to 32 bits it would read as -7, but it passes. "-7 a" and "- 7"
    // are not numbers and pass too.
    const std::vector<Case> cases = {
        {"", ""},
        {"-8", ""},
        {"1", ""},
        {" 12 ", ""},
        {"-4", ""},
        {"1042\r\n", ""},
        {"12a", ""},
        {"-7 a", ""},
        {"- 7", ""},
        {"4294967289", ""},
        {"[CONFIGURACION]\r\n", ""},
        {" -7\r\n", kStatus7},
        {"\x01-7\x02\t", kStatus7},
        {"0", kStatus0},
        {"00", kStatus0},
        {"+0", kStatus0},
        {"$0", kStatus0},
        {"0x0", kStatus0},
        {"-1", "Error en la comunicación con el servidor 5"},
        {"-2", "La clave introducida no es correcta"},
        {"-3", "El usuario introducido no es correcto"},
        {"-5", "Fallo en el registro de descargas"},
        {"-6", "Fallo en la actualización del registro de descargas"},
        {"-$7", kStatus7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Message([&] { CheckServerReply(c.reply); }), c.message) << "reply: " << c.reply;
}

TEST(EscapeUrl, EncodesOnlyWhatCannotStandInAUrl)
{
    // "%" stays as it is, so a URL that is already escaped is not escaped a second time. The other
    // side of this is that a literal "%" in a file name is not escaped here.
    EXPECT_EQ(escapeUrl("http://h:1/a/b.exe?x=1&y=%20"), "http://h:1/a/b.exe?x=1&y=%20");
    // The letter ñ is two bytes in UTF-8, C3 and B1, and each byte is written by itself.
    EXPECT_EQ(escapeUrl("http://h/mi programa ñ.exe"), "http://h/mi%20programa%20%C3%B1.exe");
    // Line ends are escaped as well, so a location cannot break the request line in two.
    EXPECT_EQ(escapeUrl("http://h/a\r\nb\"<>"), "http://h/a%0D%0Ab%22%3C%3E");
}

// Every byte value against RFC 3986's own list of what a URL may hold:
// letters, digits, "-._~", the delimiters and "%" stay; anything else is
// "%" and two upper-case hexadecimal digits.
TEST(EscapeUrl, KeepsEveryByteAUrlMayHoldAndEncodesTheRest)
{
    const std::string_view delimiters = ":/?#[]@!$&'()*+,;=";
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const bool plain =
            (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            std::string_view("-._~%").find(c) != std::string_view::npos || delimiters.find(c) != std::string_view::npos;
        // Room for "%", two digits and the closing zero.
        char encoded[4];
        std::snprintf(encoded, sizeof encoded, "%%%02X", byte);
        // Building the string from a count and a character keeps byte 0 as a string of length one;
        // taken as a C string it would be empty.
        EXPECT_EQ(escapeUrl(std::string(1, c)), plain ? std::string(1, c) : std::string(encoded)) << "byte " << byte;
    }
}

class CgiTest : public MakerServerTest {
protected:
    void SetUp() override
    {
        MakerServerTest::SetUp();
        // Follows the base SetUp because the settings are read from the server. Tests that change
        // context.Servers change only their own fixture's copy.
        context.Servers = SampleServerSettings(*server);
    }

    static std::vector<LoggedRequest> Requests() { return server->Requests(); }
    // The expected content comes from the sample data folder, not through the server, so a
    // download is compared with an independent source.
    static std::string ProgramBytes() { return ReadFileBytes(SampleDataDir() + "/prg" + kProgram); }

    ScriptedUi ui; // any box not expected fails the test
    ClientContext context{ui};
    Sandbox sandbox;
};

TEST_F(CgiTest, DefaultsComeFromTheServerSettings)
{
    TCGIFileIo own(context);
    // Without a connection passed in, the client makes one and owns it.
    EXPECT_TRUE(own.OwnsConnection);
    ASSERT_NE(own.Connection, nullptr);
    EXPECT_EQ(own.BaseURL, server->BaseUrl());
    EXPECT_EQ(own.UserName, MakerServer::kFileUser);
    EXPECT_EQ(own.Password, MakerServer::kFilePassword);
    EXPECT_EQ(own.ConfigScript, "/php/tarvel/getfilecnf.php");
    EXPECT_EQ(own.ProgramScript, "/php/tarvel/getfileprgh.php");
    EXPECT_TRUE(own.ShowErrors);
    // A redirect is not followed, so the reply to it is what the caller gets.
    EXPECT_FALSE(own.PrepareRequest().HandleRedirects);

    // Declared before the client that borrows it, so that it is destroyed after it. The client
    // does not own the connection and will not free it.
    HttpClient given;
    TCGIFileIo borrowed(context, &given, TConnectionErrors::Raise);
    EXPECT_FALSE(borrowed.OwnsConnection);
    EXPECT_EQ(borrowed.Connection, &given);
    EXPECT_FALSE(borrowed.ShowErrors);
}

TEST_F(CgiTest, PrepareRequestGivesTheFieldsAccountAndTimeOuts)
{
    TCGIFileIo cgi(context);
    // Only builds the request; nothing is sent, so the fields can be checked without a reply.
    const HttpRequest request = cgi.PrepareRequest();
    EXPECT_EQ(request.Fields.Accept, "text/html, */*");
    EXPECT_EQ(request.Fields.UserAgent, "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_TRUE(request.Fields.ContentType.empty());
    EXPECT_TRUE(request.Fields.CustomHeaders.empty());
    EXPECT_TRUE(request.Fields.BasicAuthentication);
    EXPECT_EQ(request.Fields.Username, MakerServer::kFileUser);
    EXPECT_EQ(request.Fields.Password, MakerServer::kFilePassword);
    // Names the server the account belongs to. The tests with a second server further down show
    // the effect: a request to another base URL goes out without it.
    EXPECT_EQ(request.Fields.AuthServer, server->BaseUrl());
    // In milliseconds. The script time-out of the context fills both values, so connecting and
    // reading may each take this long.
    EXPECT_EQ(request.ReadTimeout, 10000);
    EXPECT_EQ(request.ConnectTimeout, 10000);
}

TEST_F(CgiTest, MakeSIDSignsWithTheConfiguredWord)
{
    // The signature is the MD5 of the configured word followed directly by the text, with nothing
    // between them. Empty text still gives a signature, that of the word alone.
    EXPECT_EQ(MakeSID(context.Servers, "conf.ini"), Md5String("DSCRGAconf.ini"));
    EXPECT_EQ(MakeSID(context.Servers, ""), Md5String("DSCRGA"));
    EXPECT_EQ(MakeSID(context.Servers, "ñ & x"), Md5String("DSCRGAñ & x"));
    context.Servers.SignatureId = "QWERTY";
    EXPECT_EQ(MakeSID(context.Servers, "conf.ini"), Md5String("QWERTYconf.ini"));
    // The client signs with the word of the context it was given.
    TCGIFileIo cgi(context);
    EXPECT_EQ(cgi.MakeSID("conf.ini"), Md5String("QWERTYconf.ini"));
}

TEST_F(CgiTest, GetFileCnfAsksTheConfigurationScriptSignedAndAuthenticated)
{
    TCGIFileIo cgi(context);
    const std::string reply = cgi.GetFileCnf("conf.ini");
    // The content only has to be recognisable here; how it is parsed is checked with GetConfig.
    EXPECT_NE(reply.find("[DEMOS]"), std::string::npos);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Get("path"), "/php/tarvel/getfilecnf.php");
    EXPECT_EQ(requests[0].Param("FILE"), "conf.ini");
    EXPECT_EQ(requests[0].Get("sid_ok"), "true");
    EXPECT_EQ(requests[0].Get("auth_user"), MakerServer::kFileUser);
    EXPECT_EQ(requests[0].Get("user_agent"), "Mozilla/3.0 (compatible; Indy Library)");

    // An empty name is answered with empty text on the spot, and the unchanged request count below
    // proves it.
    EXPECT_EQ(cgi.GetFileCnf(""), "");
    EXPECT_EQ(Requests().size(), 1u) << "an empty name sends nothing";
}

TEST_F(CgiTest, TheServerChecksAccountAndSignature)
{
    {
        // The password is changed on the client and not in the context, so the client made further
        // down starts with the right one again.
        TCGIFileIo cgi(context);
        cgi.Password = "mala";
        try {
            cgi.GetFileCnf("conf.ini");
            // Reached only if the call returns, which would mean that the wrong password went
            // through.
            ADD_FAILURE() << "a wrong password was accepted";
        } catch (const EHttpError& error) {
            EXPECT_EQ(error.ResponseCode(), 401);
            // The message may be shown to the user, so the password must not be part of it.
            EXPECT_EQ(error.Message().find("mala"), std::string::npos);
        }
    }
    // Changing the word makes the signature wrong while the account stays right. The server then
    // answers with a status reply and not with an HTTP error.
    context.Servers.SignatureId = "OTRAPA";
    TCGIFileIo cgi(context);
    EXPECT_EQ(cgi.GetConfig("conf.ini"), nullptr) << "the server refuses a wrong signature with -1";
    EXPECT_EQ(Requests().back().Get("sid_ok"), "false");
    // The same refusal by two ways: GetConfig turns the status into a null result, while Query
    // raises its message.
    EXPECT_EQ(Message([&] {
                  cgi.Query(UrlQuery{{"ACTION", "6"}, {"FICHERO", "a/b.exe"}}, MakeSID(context.Servers, "b.exe"));
              }),
              "Error en la comunicación con el servidor 5");
}

TEST_F(CgiTest, GetConfigParsesTheFile)
{
    TCGIFileIo cgi(context);
    const auto ini = cgi.GetConfig("conf.ini");
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(ini->ReadString("DEMOS", "URL", ""), "demos.ini");
    EXPECT_EQ(ini->ReadString("conta", "CONFIG", ""), "conta_grupos.ini");

    // GetFileCnf gives empty text for an empty name, and empty text parses into an ini without
    // sections. A caller can therefore take null as a refusal or a failure, not as an empty file.
    const auto empty = cgi.GetConfig("");
    ASSERT_NE(empty, nullptr);
    TStringList sections;
    empty->ReadSections(sections);
    EXPECT_EQ(sections.Count(), 0);
}

// Status replies, binary and odd bodies: none or an ini object, never a box.
TEST_F(CgiTest, GetConfigGivesNoneForAStatusReplyWithoutAMessage)
{
    struct Case {
        std::string body;
        bool loaded;
    };
    // "-8" is a number without a message, so it is parsed like any other text. The body with a
    // zero byte is built with an explicit length, since the zero would otherwise end it.
    const std::vector<Case> cases = {
        {"-7", false},
        {" 0 \r\n", false},
        {"-2", false},
        {"$0", false},
        {"\x01-7\x02", false},
        {"-8", true},
        {"", true},
        {"\x01\x02-7x", true},
        {std::string("\xff\xfe\0[A]\nb=1", 9), true},
        {std::string(300000, 'x'), true},
    };
    TCGIFileIo cgi(context);
    for (const Case& c : cases) {
        // JsonBytes writes the body as a JSON value, so control characters and non-text bytes can
        // travel inside the fault description.
        server->SetFaults(R"([{"match": "FILE=grupo.ini", "action": "reply", "body": )" + JsonBytes(c.body) + "}]");
        const auto ini = cgi.GetConfig("grupo.ini");
        // Only the first 20 bytes go into the failure text, because one of the bodies is 300000
        // bytes long.
        EXPECT_EQ(ini != nullptr, c.loaded) << c.body.substr(0, 20);
    }
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(CgiTest, GetConfigShowsAFailedRequestOnceOrRaisesIt)
{
    const std::string prefix = "Error en la conexión con el servidor de internet: ";
    struct Case {
        std::string base;
        std::string faults;
        std::string failure;
    };
    // Three ways to fail: no connection, an HTTP error, and a connection closed without a reply.
    // The first uses a closed port and needs no fault, so its "[]" sets none.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:" + std::to_string(ClosedPort()), "[]",
         "No se ha podido conectar con el servidor 127.0.0.1"},
        {server->BaseUrl(), R"([{"match": "getfilecnf", "action": "status", "code": 500}])",
         "Error HTTP 500 en el servidor 127.0.0.1"},
        {server->BaseUrl(), R"([{"match": "getfilecnf", "action": "drop"}])",
         "El servidor 127.0.0.1 ha cerrado la conexión sin responder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " " + c.faults);
        server->SetFaults(c.faults);
        // The ui keeps the boxes of the earlier cases, so each case counts from here.
        const std::size_t before = ui.Boxes().size();
        TCGIFileIo shown(context);
        shown.BaseURL = c.base;
        // The box offers only Cancel, and the announcement has to come before the call that shows
        // it.
        ui.Expect(MsgType::Error, prefix + c.failure, ModalResult::Cancel, mbCancel);
        EXPECT_EQ(shown.GetConfig("conf.ini"), nullptr);
        EXPECT_EQ(ui.Boxes().size(), before + 1);

        // Raises the very text that the box shows, prefix included, and shows nothing itself: the
        // count below is still one above the start.
        TCGIFileIo raised(context, nullptr, TConnectionErrors::Raise);
        raised.BaseURL = c.base;
        EXPECT_EQ(Message([&] { raised.GetConfig("conf.ini"); }), prefix + c.failure);
        EXPECT_EQ(ui.Boxes().size(), before + 1);
    }
}

struct DownloadCase {
    std::string name;
    std::string faults;
    std::string reply;  // given back
    std::string error;  // raised, empty for none
    long long fileSize; // of the file left: 18 is the earlier one, kept
};

// A complete body of exactly two bytes is taken as an answer and not as a file. "-7" and "00"
// raise their status, while "ab" is returned with a line end added. One byte or three are saved as
// a file, even "0" and "-7 ", which would be a status as a script reply. An empty body saves
// nothing. In each case without a new file the earlier one stays.
TEST_F(CgiTest, DownloadProgramFollowsTheSizeRules)
{
    const long long full = static_cast<long long>(ProgramBytes().size());
    // Counts the open descriptors of this process through /proc, so the test needs Linux. The
    // descriptor used for the listing itself is in both counts and cancels out.
    const auto openFiles = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto filesBefore = openFiles();
    // The cut after 2 bytes differs from "two letters": the body ends before its full length, so
    // it is an error and not a short answer.
    const std::vector<DownloadCase> cases = {
        {"whole file", "[]", "", "", full},
        {"status -7", R"([{"match": "getfileprgh", "action": "reply", "body": "-7"}])", "", kStatus7, 18},
        {"two letters", R"([{"match": "getfileprgh", "action": "reply", "body": "ab"}])", "ab\r\n", "", 18},
        {"two bytes 00", R"([{"match": "getfileprgh", "action": "reply", "body": "00"}])", "", kStatus0, 18},
        {"one byte 0", R"([{"match": "getfileprgh", "action": "reply", "body": "0"}])", "", "", 1},
        {"three bytes -7 ", R"([{"match": "getfileprgh", "action": "reply", "body": "-7 "}])", "", "", 3},
        {"empty", R"([{"match": "getfileprgh", "action": "reply", "body": ""}])", "", "", 18},
        {"missing on the server", "[]", "", kStatus7, 18},
        {"HTTP error", R"([{"match": "getfileprgh", "action": "status", "code": 503}])", "", "503", 18},
        {"cut after 1000 bytes", R"([{"match": "getfileprgh", "action": "truncate", "bytes": 1000}])", "",
         "antes de terminar", 18},
        {"cut after 2 bytes", R"([{"match": "getfileprgh", "action": "truncate", "bytes": 2}])", "",
         "antes de terminar", 18},
        {"dropped", R"([{"match": "getfileprgh", "action": "drop"}])", "", "sin responder", 18},
    };
    for (const DownloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the faults of the case before; "[]" leaves the server answering normally.
        server->SetFaults(c.faults);
        const std::string target = sandbox.File("destino.exe");
        // These are the 18 bytes that the size column refers to.
        sandbox.Write("destino.exe", "contenido anterior");
        TCGIFileIo cgi(context);
        std::string reply;
        // This case needs no fault: the server itself answers -7 for a path it does not have.
        const std::string name = c.name == "missing on the server" ? "/conta/no_existe.exe" : kProgram;
        const std::string error = Message([&] { reply = cgi.DownloadProgram(name, target); });
        if (c.error.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(reply, c.reply);
        // -1 marks a missing file, a value no case expects, so a download that deletes its target
        // is noticed.
        EXPECT_EQ(FileExists(target) ? static_cast<long long>(std::filesystem::file_size(target)) : -1, c.fileSize);
        if (c.fileSize == full) {
            EXPECT_EQ(sandbox.Read("destino.exe"), ProgramBytes());
        } else if (c.fileSize == 18) {
            EXPECT_TRUE(sandbox.Read("destino.exe") == "contenido anterior") << "the earlier file was replaced";
        }
        // No temporary file is left beside it.
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(sandbox.Path()), std::filesystem::directory_iterator()),
            1);
        // The check above counts exactly one file in the folder, so each case begins with the
        // folder empty.
        std::filesystem::remove(target);
    }
    // Compared after the loop, when the clients of all cases are destroyed and their connections
    // closed.
    EXPECT_EQ(openFiles(), filesBefore) << "a file or a connection was left open";
    const auto requests = Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].Param("FILE"), kProgram);
    EXPECT_EQ(requests[0].Get("sid_ok"), "true");
}

TEST_F(CgiTest, DownloadUrlFetchesADirectFileWithoutSignature)
{
    TCGIFileIo cgi(context);
    const std::string target = sandbox.File("visor_setup.exe");
    // Empty text means that the body went into the file and there is no short answer to hand back.
    EXPECT_EQ(cgi.DownloadUrl(server->BaseUrl() + "/descargas/visor/visor_setup.exe", target), "");
    EXPECT_EQ(sandbox.Read("visor_setup.exe"), ReadFileBytes(SampleDataDir() + "/www/descargas/visor/visor_setup.exe"));
    // The digest lies beside the file under the same name with .md5 added, and must match what was
    // just written to disk.
    EXPECT_EQ(cgi.GetText(server->BaseUrl() + "/descargas/visor/visor_setup.exe.md5", DigestReplyLimit),
              Md5File(target));
    // Neither the file nor its digest is asked through a script, so no SID parameter may appear in
    // the log.
    for (const LoggedRequest& request : Requests())
        EXPECT_FALSE(request.Has("param.SID"));
}

TEST_F(CgiTest, DirectFilesOnAnotherServerAreAskedWithoutTheAccount)
{
    // A second server on the same machine differs only in its port, and that is enough to make it
    // another server.
    MakerServer other;
    TCGIFileIo cgi(context);
    cgi.GetText(other.BaseUrl() + "/descargas/visor/visor_setup.exe.md5", DigestReplyLimit);
    cgi.DownloadUrl(other.BaseUrl() + "/descargas/visor/visor_manual.pdf", sandbox.File("manual.pdf"));
    // The same client asks its own server last, which shows that leaving out the account for the
    // other one did not clear it.
    cgi.GetText(server->BaseUrl() + "/descargas/visor/visor_setup.exe.md5", DigestReplyLimit);
    ASSERT_EQ(other.Requests().size(), 2u);
    for (const LoggedRequest& request : other.Requests())
        EXPECT_EQ(request.Get("authorization"), "false");
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].Get("auth_user"), MakerServer::kFileUser);
}

TEST_F(CgiTest, ALocalFileThatCannotBeCreatedSendsNothing)
{
    // A plain file stands where the path below needs a folder, so the target cannot be created.
    sandbox.Write("fichero", "no soy una carpeta");
    TCGIFileIo cgi(context);
    EXPECT_THROW(cgi.DownloadProgram(kProgram, sandbox.File("fichero/destino.exe")), EFCreateError);
    // Here the target is an existing folder, which cannot be opened as a file either.
    EXPECT_THROW(cgi.DownloadUrl(server->BaseUrl() + "/tarvel/tarvel.ini", sandbox.Path().string()), EFCreateError);
    // The local file is created before the request is made, so a target that cannot be written
    // costs the server nothing.
    EXPECT_TRUE(Requests().empty());
}

TEST_F(CgiTest, DisconnectFromAWorkEventEndsTheDownloadAndLeavesTheEarlierFile)
{
    // Part of the body arrives and the rest is held back, so the disconnect falls in the middle of
    // the download.
    server->SetFaults(R"([{"match": "getfileprgh", "action": "stall_body", "bytes": 5000, "ms": 5000}])");
    TCGIFileIo cgi(context);
    bool disconnected = false;
    int eventsAfter = 0;
    // The event runs inside DownloadProgram, on the way through the body. It waits for a count
    // above 0 so that the download has begun to receive data.
    cgi.Connection->OnWork = [&](TWorkMode, std::int64_t count) {
        if (disconnected) {
            ++eventsAfter;
        } else if (count > 0) {
            cgi.Connection->Disconnect();
            // Set only after Disconnect has returned, so the counter above takes in just the
            // events that follow it.
            disconnected = true;
        }
    };
    sandbox.Write("p.exe", "anterior");
    // The server holds the rest back for five seconds: the download ends
    // closed, not complete, and raises no work event after the disconnect.
    EXPECT_THROW(cgi.DownloadProgram(kProgram, sandbox.File("p.exe")), ENetClosed);
    EXPECT_TRUE(disconnected);
    EXPECT_EQ(eventsAfter, 0);
    EXPECT_FALSE(cgi.Connection->Connected());
    EXPECT_TRUE(sandbox.Read("p.exe") == "anterior") << "the earlier file was replaced";
}

TEST_F(CgiTest, QueryExUsesItsAccountForOneRequestOnly)
{
    TCGIFileIo cgi(context);
    cgi.ConfigScript = kCheckScript;
    const std::string email = MakerServer::kEmail;
    const std::string password = MakerServer::kPassword;
    const UrlQuery query{{"ACTION", "1"}, {"EMAIL", email}, {"PASS", password}};
    // The empty base stands for the client's own BaseURL. The account given here replaces the
    // client's for this request, and the signature covers the address followed by the password.
    EXPECT_EQ(cgi.QueryEx("", kCheckScript, query, MakeSID(context.Servers, email + password),
                          MakerServer::kDownloadUser, MakerServer::kDownloadPassword),
              "1042");
    // Goes through ConfigScript, set above, with the client's own account; the log shows that the
    // account of QueryEx did not stay behind.
    const std::string size = cgi.Query(UrlQuery{{"ACTION", "6"}, {"FICHERO", "/conta/2024/conta_setup.exe"}},
                                       MakeSID(context.Servers, "conta_setup.exe"));
    EXPECT_EQ(size, std::to_string(ProgramBytes().size()));
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Get("auth_user"), MakerServer::kDownloadUser);
    EXPECT_EQ(requests[0].Get("sid_ok"), "true");
    EXPECT_EQ(requests[1].Get("auth_user"), MakerServer::kFileUser);
    EXPECT_EQ(requests[1].Get("sid_ok"), "true");
    // Without its own account the download server refuses the login.
    EXPECT_THROW(cgi.Query(query, MakeSID(context.Servers, email + password)), EHttpError);
}

TEST_F(CgiTest, QueryExOnAnotherHostSendsTheClientsAccountOnlyToItsOwnServer)
{
    MakerServer other;
    TCGIFileIo cgi(context);
    // With another base and no account given, the client's own is left out and not offered to a
    // foreign host. That server then refuses the request with an HTTP error.
    EXPECT_THROW(cgi.QueryEx(other.BaseUrl(), "/php/tarvel/checkDownload.php",
                             UrlQuery{{"ACTION", "6"}, {"FICHERO", "x.exe"}}, MakeSID(context.Servers, "x.exe"), "",
                             ""),
                 EHttpError);
    ASSERT_EQ(other.Requests().size(), 1u);
    EXPECT_EQ(other.Requests()[0].Get("authorization"), "false");
    // An account given explicitly is sent to the other host, and the same kind of question is
    // answered.
    EXPECT_EQ(cgi.QueryEx(other.BaseUrl(), "/php/tarvel/checkDownload.php",
                          UrlQuery{{"ACTION", "6"}, {"FICHERO", "demos/conta_demo.exe"}},
                          MakeSID(context.Servers, "conta_demo.exe"), MakerServer::kFileUser,
                          MakerServer::kFilePassword),
              "120000");
}

TEST_F(CgiTest, QueryGivesTheReplyUnchangedAndRaisesStatusCodes)
{
    TCGIFileIo cgi(context);
    cgi.ConfigScript = kCheckScript;
    // The blank and the line end stay in the result, so a caller that needs a bare number trims it
    // itself. The next reply has the same characters around -7 and is still recognised as a
    // status.
    server->SetFaults(R"([{"match": "ACTION=6", "action": "reply", "body": " 77\r\n"}])");
    EXPECT_EQ(cgi.Query(UrlQuery{{"ACTION", "6"}, {"FICHERO", "x"}}, MakeSID(context.Servers, "x")), " 77\r\n");
    server->SetFaults(R"([{"match": "ACTION=6", "action": "reply", "body": " -7\r\n"}])");
    EXPECT_EQ(Message([&] {
                  cgi.Query(UrlQuery{{"ACTION", "6"}, {"FICHERO", "x"}}, MakeSID(context.Servers, "x"));
              }),
              kStatus7);
    // Both are cleared so that the next question reaches the real script and is the only entry in
    // the log.
    server->ClearFaults();
    server->ClearLog();
    EXPECT_EQ(Message([&] { cgi.Query(UrlQuery{{"ACTION", "9"}}, ""); }), kStatus0);
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].Get("query"), "ACTION=9") << "no SID part without a signature";
}

// Values with "&", "=", blanks and non-ASCII bytes arrive as they stand,
// and the signature is over them as they stand.
TEST_F(CgiTest, ValuesAreEncodedWhenSentAndSignedAsTheyStand)
{
    TCGIFileIo cgi(context);
    // Query uses the client's own account, so it is set to the one the log-in script accepts.
    cgi.UserName = MakerServer::kDownloadUser;
    cgi.Password = MakerServer::kDownloadPassword;
    cgi.ConfigScript = kCheckScript;
    const std::string email = "ana.núñez@ejemplo.es";
    const std::string password = "contraseña & más";
    EXPECT_EQ(cgi.Query(UrlQuery{{"ACTION", "1"}, {"EMAIL", email}, {"PASS", password}},
                        MakeSID(context.Servers, email + password)),
              "1043");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Param("EMAIL"), email);
    EXPECT_EQ(requests[0].Param("PASS"), password);
    EXPECT_EQ(requests[0].Get("sid_ok"), "true");

    const std::string name = "a=b&c d ñ.ini";
    server->ClearLog();
    // The reply is scripted because only the request matters here: the name has to survive the
    // encoding.
    server->SetFaults(R"([{"match": "getfilecnf", "action": "reply", "body": "[A]"}])");
    cgi.UserName = MakerServer::kFileUser;
    cgi.Password = MakerServer::kFilePassword;
    cgi.ConfigScript = "/php/tarvel/getfilecnf.php";
    EXPECT_EQ(cgi.GetFileCnf(name), "[A]");
    EXPECT_EQ(Requests()[0].Param("FILE"), name);
    // The signature is made from the raw name. Signing the encoded form would give another digest,
    // which the server could not match with the decoded value.
    EXPECT_EQ(Requests()[0].Param("SID"), MakeSID(context.Servers, name));
}

TEST_F(CgiTest, DigestAndSizeQuestionsAnswerForTheFileServersFiles)
{
    TCGIFileIo cgi(context);
    cgi.ConfigScript = kCheckScript;
    const std::string path = "/conta/2024";
    const std::string name = "conta_setup.exe";
    // The digest question signs the path and the name joined without the "/" that FICHERO has
    // between them: "/conta/2024" followed by "conta_setup.exe".
    EXPECT_EQ(
        cgi.Query(UrlQuery{{"ACTION", "5"}, {"FICHERO", path + "/" + name}}, MakeSID(context.Servers, path + name)),
        Md5String(ProgramBytes()));
    // The size question signs the name alone, so the two signatures cannot be exchanged.
    EXPECT_EQ(cgi.Query(UrlQuery{{"ACTION", "6"}, {"FICHERO", path + "/" + name}}, MakeSID(context.Servers, name)),
              std::to_string(ProgramBytes().size()));
    // The signature follows the same rule, "/x" and "no.exe" without the slash, so the status is
    // about the missing file and not about a refused signature.
    EXPECT_EQ(Message([&] {
                  cgi.Query(UrlQuery{{"ACTION", "5"}, {"FICHERO", "/x/no.exe"}}, MakeSID(context.Servers, "/xno.exe"));
              }),
              kStatus7);
}

// The context's script time-out bounds every request; the test shortens it
// rather than wait out the real 10 s.
TEST_F(CgiTest, AStallingServerTimesOutAfterTheScriptTimeOut)
{
    // The stall is much longer than the time-out below, so only the time-out can end the request
    // this early.
    server->SetFaults(R"([{"match": "tarvel.ini", "action": "stall", "ms": 5000}])");
    // Set before the client is built, and both limits of its requests follow it.
    context.Timeouts.Script = 300;
    TCGIFileIo cgi(context);
    EXPECT_EQ(cgi.PrepareRequest().ReadTimeout, 300);
    EXPECT_EQ(cgi.PrepareRequest().ConnectTimeout, 300);
    EXPECT_THROW(cgi.GetText(server->BaseUrl() + "/tarvel/tarvel.ini", TextReplyLimit), ENetTimeout);
}

} // namespace

namespace {

// The demo relies on the sample data set: its programs name files that exist
// with the size and digest they give, and the file server's programs carry
// exactly the file server's base URL.
TEST_F(CgiTest, TheSampleDataSetIsConsistent)
{
    const std::vector<std::string> groups = {"conta_programa.ini", "conta_utilidades.ini", "nominas.ini",
                                             "nominas_otras.ini", "demos.ini"};
    TCGIFileIo cgi(context);
    int checked = 0;
    for (const std::string& group : groups) {
        SCOPED_TRACE(group);
        const auto ini = cgi.GetConfig(group);
        ASSERT_NE(ini, nullptr);
        TStringList sections;
        ini->ReadSections(sections);
        for (const auto& section : sections) {
            const std::string ftpbase = ini->ReadString(section.Text, "ftpbase", "");
            // Three kinds of program are allowed: without a base, on the file server with its
            // exact URL, or on the local FTP host.
            EXPECT_TRUE(ftpbase.empty() || ftpbase == server->BaseUrl() || ftpbase == "127.0.0.1") << ftpbase;
            if (ftpbase == "127.0.0.1") {
                EXPECT_EQ(ini->ReadString(section.Text, "port", ""), "21") << "the FTP port the server was given";
            }
            // Walks the keys as TItemIni does: the unnumbered one first, then 1 to 99 until the
            // first gap. A missing unnumbered key does not end the walk. A location ending in .ini
            // is passed over without being checked or counted.
            for (int n = 0; n < 100; ++n) {
                const std::string suffix = n == 0 ? "" : std::to_string(n);
                const std::string location = ini->ReadString(section.Text, "fichero" + suffix, "");
                if (location.empty() && n > 0)
                    break;
                if (location.empty() || location.ends_with(".ini"))
                    continue;
                const bool direct = location.starts_with("http");
                // A full URL is fetched through the client, while a path on the file server is
                // read straight from the sample folder.
                const std::string bytes =
                    direct ? cgi.GetText(location, TextReplyLimit) : ReadFileBytes(SampleDataDir() + "/prg" + location);
                ASSERT_FALSE(bytes.empty()) << location;
                const std::string size = ini->ReadString(section.Text, "size" + suffix, "");
                const std::string digest = ini->ReadString(section.Text, "firmaMD5" + suffix, "");
                // Size and digest are optional. Where given they are compared as text, so they
                // must be written exactly as to_string and Md5String write them, without blanks
                // around them.
                if (!size.empty()) {
                    EXPECT_EQ(size, std::to_string(bytes.size())) << location;
                }
                if (!digest.empty()) {
                    EXPECT_EQ(digest, Md5String(bytes)) << location;
                }
                ++checked;
            }
        }
    }
    // Without a lower bound the test would also pass if the groups held no files at all.
    EXPECT_GE(checked, 8);
}

} // namespace

namespace {

// Whatever a value holds, the server decodes exactly it, and the signature
// over the raw values checks.
TEST_F(CgiTest, ALogInWithQueryCharactersInItsValuesSucceeds)
{
    TCGIFileIo cgi(context);
    cgi.BaseURL = server->BaseUrl();
    cgi.UserName = MakerServer::kDownloadUser;
    cgi.Password = MakerServer::kDownloadPassword;
    cgi.ConfigScript = kCheckScript;
    const std::string email = "cliente+pruebas@ejemplo.es";
    // Holds characters with a meaning in a query: "&" would start a new parameter, "+" could be
    // read as a blank, "#" would end the query and "%" would start an escape.
    const std::string password = "p&X=y+1 %ñ#";
    EXPECT_EQ(cgi.Query(UrlQuery{{"ACTION", "1"}, {"EMAIL", email}, {"PASS", password}},
                        MakeSID(context.Servers, email + password)),
              "1044");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Param("EMAIL"), email);
    EXPECT_EQ(requests[0].Param("PASS"), password);
    // An unescaped "&X=" in the password would arrive as a parameter X and cut the password down
    // to "p".
    EXPECT_FALSE(requests[0].Has("param.X"));
    EXPECT_EQ(requests[0].Get("sid_ok"), "true");
}

TEST_F(CgiTest, ACataloguePathHoldingAParameterAddsNone)
{
    TCGIFileIo cgi(context);
    cgi.ConfigScript = kCheckScript;
    // Unescaped, this path would bring a second ACTION and an EMAIL into the query.
    const std::string path = "/conta&ACTION=1&EMAIL=x/2024";
    // The whole text is looked up as one path, which does not exist, so the answer is the status
    // for a missing file.
    EXPECT_EQ(Message([&] {
                  cgi.Query(UrlQuery{{"ACTION", "6"}, {"FICHERO", path + "/conta_setup.exe"}},
                            MakeSID(context.Servers, "conta_setup.exe"));
              }),
              kStatus7);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Param("ACTION"), "6");
    EXPECT_EQ(requests[0].Param("FICHERO"), path + "/conta_setup.exe");
    EXPECT_FALSE(requests[0].Has("param.EMAIL"));
}

TEST_F(CgiTest, ABaseUrlWithoutSchemeSendsTheAccountNowhere)
{
    // Only host and port. The request still reaches the server, but the account goes along with
    // neither request, although base and target agree.
    const std::string bare = "127.0.0.1:" + std::to_string(server->Port());
    TCGIFileIo cgi(context);
    cgi.BaseURL = bare;
    EXPECT_NE(cgi.GetText(bare + "/tarvel/tarvel.ini", TextReplyLimit).find("[ZEPLO]"), std::string::npos);
    // A digest is 32 hexadecimal digits, so the whole companion arrived.
    EXPECT_EQ(cgi.GetText(bare + "/descargas/visor/visor_setup.exe.md5", DigestReplyLimit).size(), 32u);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const LoggedRequest& request : requests)
        EXPECT_EQ(request.Get("authorization"), "false");
}

TEST_F(CgiTest, AHugeDigestCompanionStopsAtItsLimit)
{
    // 268435456 bytes are 256 MiB. The reading has to stop at the limit passed in and raise, not
    // gather the whole body first.
    server->SetFaults(R"([{"match": ".md5", "action": "huge", "bytes": 268435456, "announce": false}])");
    TCGIFileIo cgi(context);
    EXPECT_THROW(cgi.GetText(server->BaseUrl() + "/descargas/visor/visor_setup.exe.md5", DigestReplyLimit), ENetError);
    // A script reply has a limit of its own.
    server->SetFaults(R"([{"match": "getfilecnf", "action": "huge", "bytes": 268435456}])");
    EXPECT_THROW(cgi.GetFileCnf("demos.ini"), ENetError);
}

// A report that a reused connection would lose is never sent twice.
TEST_F(CgiTest, EachReportReachesTheServerOnce)
{
    server->SetFaults(R"([{"match": "", "action": "drop_reused"}])");
    // One client for the whole sequence, so that its connection can be reused and then dropped by
    // the server.
    HttpClient http;
    // A request before the reports leaves a connection that the server will drop.
    http.Get(server->BaseUrl() + "/tarvel/tarvel.ini");
    // The reply to the start report is the code that the end report has to carry, so the two
    // cannot change places. It is trimmed because replies come back with their blanks and line
    // ends.
    const std::string code =
        Trim(SendDownloadReport(context, http,
                                StartReportQuery(context.Servers, {"AB-12", "05-01-2025", "09:07:03",
                                                                   "ftp.norvex.example", "/conta", "a.exe", "1"})));
    SendDownloadReport(context, http, EndReportQuery(context.Servers, {code, "05-01-2025", "09:08:00", 10, 10, "OK"}));
    SendDownloadReport(
        context, http,
        StartReportQuery(context.Servers, {"AB-12", "05-01-2025", "09:09:03", "", "/conta", "b.exe", "1"}));
    // Counts the reports by action and subject. A start report carries FICHERO and an end report
    // CODDESC, so joining the two gives keys such as "3 a.exe" and "4 " with the code.
    std::map<std::string, int> seen;
    for (const LoggedRequest& request : Requests()) {
        // Passes over the first plain request, which is not a report.
        if (request.Has("param.ACTION")) {
            EXPECT_EQ(request.Get("sid_ok"), "true");
            ++seen[request.Param("ACTION") + " " + request.Param("FICHERO") + request.Param("CODDESC")];
        }
    }
    // Comparing the whole map catches a lost report as a missing key and a repeated one as a count
    // of 2.
    const std::map<std::string, int> once = {{"3 a.exe", 1}, {"4 " + code, 1}, {"3 b.exe", 1}};
    EXPECT_EQ(seen, once);
}

} // namespace
