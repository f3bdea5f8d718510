/*
 * Checks how a program entry completes the digests and sizes missing from its file list by asking
 * the file server. Building a TItemIni does the asking, so every test prepares the server's faults
 * and the expected warning boxes first, then builds the entry and looks at the result. One server
 * process-wide object serves the whole suite and keeps a request log, from which the tests read
 * the questions and their order. A scripted Ui records windows and cursor and answers the boxes.
 */
#include "client/HandlerIni.h"

#include "client/ServerSettings.h"
#include "client/UCGIFileIo.h"
#include "support/SampleServers.h"
#include "support/ScriptedUi.h"
#include "support_client/SampleServerSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kCompletingText = "Conectando al sistema de descargas a través de internet,\r\n"
                                        "descargando programas disponibles, un momento por favor...";
// The digests expected from the sample server for conta_setup.exe and conta_datos.zip.
constexpr const char* kSetupMd5 = "68f03c49968da9443d01d79347b0aeba";
constexpr const char* kDatosMd5 = "153995fa98345d9536c91e1903bdf918";
constexpr const char* kMissingText = "El fichero seleccionado no existe en el servidor";

// One fault rule answering the questions that contain match with body.
std::string replyRule(const std::string& match, const std::string& body)
{
    // The body is placed inside a JSON string, so line ends, quotes and backslashes must be
    // escaped. match goes in unchanged and must not contain any of them.
    std::string escaped;
    for (char c : body) {
        if (c == '\r')
            escaped += "\\r";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '"' || c == '\\')
            escaped += std::string("\\") + c;
        else
            escaped += c;
    }
    return R"([{"match": ")" + match + R"(", "action": "reply", "body": ")" + escaped + R"("}])";
}

// The digest and size questions against the sample file server, with the
// file server's address and account in force for the test.
class Completion : public ::testing::Test {
protected:
    // The server is created once for the suite, so faults and log entries would pass from test to
    // test if SetUp did not clear them.
    static void SetUpTestSuite() { server_ = new MakerServer(); }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override
    {
        context.Servers = SampleServerSettings(*server_);
        server_->ClearFaults();
        server_->ClearLog();
    }
    void TearDown() override { server_->ClearFaults(); }

    // A program of the file server with the given file lines.
    std::unique_ptr<TItemIni> program(const std::string& files, const std::string& ftpbase)
    {
        // The constructor called below already sends the questions; faults and expected boxes must
        // be in place before this helper runs.
        TStringList lines;
        lines.SetText("titulo=Prueba\r\nftpbase=" + ftpbase + "\r\n" + files);
        return std::make_unique<TItemIni>(context, lines);
    }
    std::unique_ptr<TItemIni> fileServerProgram(const std::string& files) { return program(files, server_->BaseUrl()); }

    // The digest and size questions the server saw, as "5 <FICHERO>" / "6 <FICHERO>".
    static std::vector<std::string> questions()
    {
        std::vector<std::string> got;
        for (const LoggedRequest& request : server_->Requests()) {
            // Requests for other paths are left out, so the tests compare only the completion's
            // own questions.
            if (request.Get("path") == "/php/tarvel/checkDownload.php")
                got.push_back(request.Param("ACTION") + " " + request.Param("FICHERO"));
        }
        return got;
    }

    // The message of the error that the client raises for one question.
    std::string errorOf(const UrlQuery& query)
    {
        // Sends the question directly, without a program entry, and hands back the error's text.
        // Tests can then expect the client's own wording for transport failures without repeating
        // it.
        TCGIFileIo cgi(context, nullptr, TConnectionErrors::Show);
        cgi.ConfigScript = "/php/tarvel/checkDownload.php";
        try {
            cgi.Query(query, cgi.MakeSID("x"));
        } catch (const std::exception& error) {
            return error.what();
        }
        // ASSERT macros need a function returning void, so the failure is recorded and an empty
        // text returned.
        ADD_FAILURE() << "no error for " << query.Text();
        return {};
    }

    static MakerServer* server_;
    // Must stay above context, which is built from it: members are initialised in the order of
    // their declaration.
    ScriptedUi ui;
    ClientContext context{ui};
};

MakerServer* Completion::server_ = nullptr;

TEST_F(Completion, AsksFromTheLastFileToTheFirstWithSignedQuestions)
{
    const auto item = fileServerProgram("fichero=/conta/2024/conta_setup.exe\r\n"
                                        "fichero1=/conta/2024/conta_datos.zip\r\n");
    // The last file comes first, and for each file the digest (5) is asked before the size (6).
    EXPECT_EQ(questions(), (std::vector<std::string>{
                               "5 /conta/2024/conta_datos.zip",
                               "6 /conta/2024/conta_datos.zip",
                               "5 /conta/2024/conta_setup.exe",
                               "6 /conta/2024/conta_setup.exe",
                           }));
    for (const LoggedRequest& request : server_->Requests()) {
        EXPECT_EQ(request.Get("sid_ok"), "true") << request.Get("query");
        EXPECT_EQ(request.Get("auth_user"), MakerServer::kFileUser);
    }
    // Asking backwards does not change the list: File(0) is still the first file named.
    ASSERT_EQ(item->Files.Count(), 2);
    EXPECT_EQ(item->File(0)->MD5, kSetupMd5);
    EXPECT_EQ(item->File(0)->Size, 262147);
    EXPECT_EQ(item->File(1)->MD5, kDatosMd5);
    EXPECT_EQ(item->File(1)->Size, 70001);
}

TEST_F(Completion, ShowsTheWaitWindowAndHourGlassWhileAsking)
{
    int pumpsWithWindow = 0;
    // The hook runs on each message pump and counts only those that happen while both the window
    // and the hourglass are showing.
    ui.SetProcessMessagesHook([&] {
        if (ui.InfoWindowVisible() && ui.GetScreenCursor() == ScreenCursorShape::HourGlass)
            ++pumpsWithWindow;
    });
    const auto item = fileServerProgram("fichero=/conta/2024/conta_setup.exe\r\n");
    EXPECT_EQ(ui.InfoWindows(), std::vector<std::string>{kCompletingText});
    // Both must be undone by the time the constructor returns.
    EXPECT_FALSE(ui.InfoWindowVisible());
    EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
    // Messages are pumped before each of the two questions.
    EXPECT_GE(pumpsWithWindow, 2);
}

TEST_F(Completion, OnlyTheFileServersProgramsAreAsked)
{
    const std::string exact = server_->BaseUrl();
    std::string upper = exact;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        std::string ftpbase;
        bool asked;
    };
    // ftpbase must equal the file server's address character for character: other letter case, a
    // closing slash or a leading blank is enough to leave the program unasked.
    const std::vector<Case> cases = {
        {exact, true}, {upper, false}, {exact + "/", false}, {" " + exact, false}, {"127.0.0.1", false}, {"", false},
    };
    for (const Case& c : cases) {
        server_->ClearLog();
        // The Ui's record of windows grows through the whole test, unlike the log cleared above,
        // so each case counts only what it added.
        const std::size_t windowsBefore = ui.InfoWindows().size();
        const auto item = program("fichero=/conta/2024/conta_setup.exe\r\n", c.ftpbase);
        EXPECT_EQ(questions().size(), c.asked ? 2u : 0u) << c.ftpbase;
        EXPECT_EQ(ui.InfoWindows().size() - windowsBefore, c.asked ? 1u : 0u) << c.ftpbase;
        EXPECT_EQ(item->File(0)->Size, c.asked ? 262147 : 0) << c.ftpbase;
    }
}

TEST_F(Completion, KnownDigestsAndSizesAreNotAskedAgain)
{
    // The first file's keys have no number, the second's end in 1 and the third's in 2. File 0 has
    // a size and lacks only the digest, file 1 the reverse, and file 2 has both and is not asked
    // about. Digests given in the list are kept as written, whatever their length.
    const auto item = fileServerProgram("fichero=/conta/2024/conta_setup.exe\r\nsize=5\r\n"
                                        "fichero1=/conta/2024/conta_datos.zip\r\nfirmaMD51=ABC\r\n"
                                        "fichero2=/conta/2024/conta_setup.exe\r\nsize2=7\r\nfirmaMD52=def\r\n");
    EXPECT_EQ(questions(), (std::vector<std::string>{
                               "6 /conta/2024/conta_datos.zip",
                               "5 /conta/2024/conta_setup.exe",
                           }));
    EXPECT_EQ(item->File(0)->MD5, kSetupMd5);
    EXPECT_EQ(item->File(0)->Size, 5);
    EXPECT_EQ(item->File(1)->MD5, "ABC");
    EXPECT_EQ(item->File(1)->Size, 70001);
    EXPECT_EQ(item->File(2)->MD5, "def");
}

TEST_F(Completion, MissingFileIsRemovedWithAWarningAndNoSizeQuestion)
{
    // The warning is the server's message, a blank and the file name without its folder.
    ui.Expect(MsgType::Warning, std::string(kMissingText) + " ausente.exe", ModalResult::OK, mbOK);
    const auto item = fileServerProgram("fichero=/conta/2024/conta_setup.exe\r\n"
                                        "fichero1=/conta/2024/ausente.exe\r\n"
                                        "fichero2=/conta/2024/conta_datos.zip\r\n");
    EXPECT_EQ(questions(), (std::vector<std::string>{
                               "5 /conta/2024/conta_datos.zip",
                               "6 /conta/2024/conta_datos.zip",
                               "5 /conta/2024/ausente.exe",
                               "5 /conta/2024/conta_setup.exe",
                               "6 /conta/2024/conta_setup.exe",
                           }));
    // Removing the middle file moves conta_datos.zip from index 2 to 1. As the files are visited
    // from the end, the one still to be asked, at index 0, keeps its place.
    ASSERT_EQ(item->Files.Count(), 2);
    EXPECT_EQ(item->File(0)->FileName, "conta_setup.exe");
    EXPECT_EQ(item->File(1)->FileName, "conta_datos.zip");
}

TEST_F(Completion, WarningShowsANameInTheServersCodePageReadably)
{
    ui.Expect(MsgType::Warning, std::string(kMissingText) + " año.exe", ModalResult::OK, mbOK);
    // The single byte F1 is "ñ" in Latin-1 but not valid UTF-8 on its own, so the name has to be
    // converted before it is shown.
    const auto item = fileServerProgram("fichero=/conta/2024/a\xF1o.exe\r\n");
    EXPECT_EQ(item->Files.Count(), 0);
}

TEST_F(Completion, DigestRepliesKeepOnlyThirtyTwoLettersAndDigits)
{
    const std::string upper = "68F03C49968DA9443D01D79347B0AEBA";
    struct Case {
        std::string reply;
        std::string md5;
    };
    // Everything but letters and digits is removed first, and then exactly 32 characters must
    // remain. The blanks and dashes therefore do no harm, but 31 or 33 characters give no digest,
    // and so does the HTML page, whose tag letters also count.
    const std::vector<Case> cases = {
        {upper, upper},
        {" " + upper + "\r\n", upper},
        {"68f03c49-968da944-3d01d793-47b0aeba", kSetupMd5},
        {upper.substr(0, 31), ""},
        {upper + "A", ""},
        {"<html><body>" + upper + "</body></html>", ""},
        {"", ""},
        // A number the status table does not hold passes as a reply.
        {"-8", ""},
        {"12345678901234567890123456789012", "12345678901234567890123456789012"},
    };
    for (const Case& c : cases) {
        // Only the digest question is answered by the fault. The size still comes from the server,
        // which shows that an unusable digest neither removes the file nor stops the next
        // question.
        server_->SetFaults(replyRule("ACTION=5", c.reply));
        const auto item = fileServerProgram("fichero=/conta/2024/conta_setup.exe\r\n");
        ASSERT_EQ(item->Files.Count(), 1) << c.reply;
        EXPECT_EQ(item->File(0)->MD5, c.md5) << c.reply;
        EXPECT_EQ(item->File(0)->Size, 262147) << c.reply;
    }
}

TEST_F(Completion, SizeRepliesKeepTheirDigits)
{
    struct Case {
        std::string reply;
        std::int32_t size;
    };
    // The digits are joined before the conversion, so "1.234.567 bytes" gives 1234567 and "-8"
    // loses its sign. 2147483647 is the largest 32-bit signed value; anything above it gives 0.
    const std::vector<Case> cases = {
        {"70001", 70001},           {" 70001\r\n", 70001}, {"1.234.567 bytes", 1234567}, {"bytes", 0}, {"", 0},
        {"2147483647", 2147483647}, {"2147483648", 0},     {"99999999999999999999", 0},  {"-8", 8},
    };
    for (const Case& c : cases) {
        server_->SetFaults(replyRule("ACTION=6", c.reply));
        const auto item = fileServerProgram("fichero=/conta/2024/conta_setup.exe\r\n");
        ASSERT_EQ(item->Files.Count(), 1) << c.reply;
        EXPECT_EQ(item->File(0)->Size, c.size) << c.reply;
        EXPECT_EQ(item->File(0)->MD5, kSetupMd5) << c.reply;
    }
}

TEST_F(Completion, StatusRepliesAndFailuresRemoveTheFile)
{
    struct Case {
        std::string faults;
        std::string message;
    };
    const std::string status500 = R"([{"match": "ACTION=", "action": "status", "code": 500}])";
    // A status may have blanks or a line end around it. A failure of the size question removes the
    // file too, even though its digest had already arrived. An empty message means that the text
    // is obtained from the client.
    const std::vector<Case> cases = {
        {R"([{"match": "ACTION=5", "action": "reply", "body": "-7\r\n"}])", kMissingText},
        {R"([{"match": "ACTION=6", "action": "reply", "body": " 0 "}])", "Error desconocido en el servidor"},
        {R"([{"match": "ACTION=6", "action": "reply", "body": "-1"}])", "Error en la comunicación con el servidor 5"},
        {status500, ""},
    };
    for (const Case& c : cases) {
        server_->SetFaults(c.faults);
        // The faults are already set, so this question meets the same status 500 as the program's
        // own.
        const std::string message =
            c.message.empty() ? errorOf(UrlQuery{{"ACTION", "5"}, {"FICHERO", "x"}}) : c.message;
        ui.Expect(MsgType::Warning, message + " conta_datos.zip", ModalResult::OK, mbOK);
        // The first file brings its own size and digest, so it is never asked about and stays
        // whatever the server answers.
        const auto item = fileServerProgram("fichero=/conta/2024/conta_setup.exe\r\nsize=1\r\nfirmaMD5=abc\r\n"
                                            "fichero1=/conta/2024/conta_datos.zip\r\n");
        ASSERT_EQ(item->Files.Count(), 1) << c.faults;
        EXPECT_EQ(item->File(0)->FileName, "conta_setup.exe");
        // No box may be left over: the warning really was shown.
        EXPECT_EQ(ui.PendingBoxes(), 0u) << c.faults;
    }
}

TEST_F(Completion, UnreachableServerLeavesAProgramWithoutFiles)
{
    // A reference, so settings.FileUrl below gives the new address. The program's ftpbase must
    // match it, or no question would be sent at all.
    const ServerSettings& settings = context.Servers;
    context.Servers.FileUrl = "http://127.0.0.1:" + std::to_string(ClosedPort());
    const std::string message = errorOf(UrlQuery{{"ACTION", "5"}, {"FICHERO", "x"}});
    // The boxes are expected in the order of asking, the last file first.
    ui.Expect(MsgType::Warning, message + " b.zip", ModalResult::OK, mbOK);
    ui.Expect(MsgType::Warning, message + " a.exe", ModalResult::OK, mbOK);
    const auto item = program("fichero=/p/q/a.exe\r\nfichero1=/p/q/b.zip\r\n", settings.FileUrl);
    EXPECT_EQ(item->Files.Count(), 0);
    EXPECT_EQ(item->Titulo, "Prueba");
    // The window and the cursor must be restored even when every question has failed.
    EXPECT_FALSE(ui.InfoWindowVisible());
    EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
}

} // namespace
