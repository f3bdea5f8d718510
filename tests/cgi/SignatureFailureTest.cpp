// Every signed request under an OpenSSL that offers no MD5 (CTest's
// test_cgi_without-md5), as its caller makes it.
#include "client/DownloadReports.h"
#include "client/HandlerIni.h"
#include "client/MainSession.h"
#include "client/UCGIFileIo.h"
#include "support/OpenSslSetup.h"
#include "support/SampleServers.h"
#include "support/Sandbox.h"
#include "support/ScriptedUi.h"
#include "support_client/SampleServerSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Raised while the signature is computed, before there is a request to send. The cases below
// expect it bare, behind kConnError or followed by a file name, depending on the caller.
const std::string kNoMd5 = "No se puede calcular la firma MD5: la biblioteca de cifrado no ofrece el algoritmo";
const std::string kConnError = "Error en la conexión con el servidor de internet: ";

// Provides the server, the context and a sandbox folder, but only runs its tests when the process
// was started under the special OpenSSL configuration.
class SignedRequestWithoutMd5 : public MakerServerTest {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so in an ordinary run the base class SetUp is not reached
        // and the test body does not run.
        if (!UnderOpenSsl("without-md5"))
            GTEST_SKIP() << "only under openssl-without-md5.cnf";
        MakerServerTest::SetUp();
        // Has to follow the base SetUp, because the settings are made from the server.
        context.Servers = SampleServerSettings(*server);
    }

    ScriptedUi ui; // any box not expected fails the test
    ClientContext context{ui};
    Sandbox sandbox;
};

// What a request raised, with whether it is a failed request (the kind
// every caller handles as one that cannot reach its server).
std::string Raised(const std::function<void()>& request)
{
    // Handlers are tried in order, so ENetError is asked for first. Anything else comes back with
    // its class name, which is how the "configuration file, raised" case shows that GetConfig
    // raises a plain Exception there.
    try {
        request();
    } catch (const ENetError& error) {
        return "failed request: " + error.Message();
    } catch (const Exception& error) {
        return std::string(error.ClassName()) + ": " + error.Message();
    }
    return "nothing raised";
}

// One expected message box; the fields stand in the order in which ui.Expect takes them.
struct Box {
    MsgType type;
    std::string text;
    ModalResult answer;
    unsigned buttons;
};

struct SignedCase {
    std::string what;
    std::vector<Box> boxes;
    // Makes the request as its caller does; gives what the caller ends with.
    std::function<std::string(ClientContext&, Sandbox&)> make;
    std::string outcome;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of the case instead of
// the raw bytes of the struct.
void PrintTo(const SignedCase& c, std::ostream* os)
{
    *os << c.what;
}

// The same missing digest ends differently with each caller: a box and no file, an exception, a
// refused login, or a program without files. The list is built before any fixture exists, so
// whatever needs the server stays inside the lambdas.
std::vector<SignedCase> signedCases()
{
    return {
        {"configuration file, shown",
         {{MsgType::Error, kConnError + kNoMd5, ModalResult::Cancel, mbCancel}},
         [](ClientContext& context, Sandbox&) {
             TCGIFileIo cgi(context);
             return cgi.GetConfig("conf.ini") ? std::string("a file") : "none";
         },
         "none"},
        {"configuration file, raised",
         {},
         [](ClientContext& context, Sandbox&) {
             TCGIFileIo cgi(context, nullptr, TConnectionErrors::Raise);
             return Raised([&] { cgi.GetConfig("conf.ini"); });
         },
         // As for a server that cannot be reached.
         "Exception: " + kConnError + kNoMd5},
        {"program file",
         {},
         [](ClientContext& context, Sandbox& sandbox) {
             // The earlier content is part of the outcome, which shows that a download that cannot
             // be signed leaves the target alone.
             sandbox.Write("conta_setup.exe", "contenido anterior");
             TCGIFileIo cgi(context);
             const std::string raised =
                 Raised([&] { cgi.DownloadProgram("/conta/2024/conta_setup.exe", sandbox.File("conta_setup.exe")); });
             return raised + " / " + sandbox.Read("conta_setup.exe");
         },
         "failed request: " + kNoMd5 + " / contenido anterior"},
        {"login",
         {{MsgType::Information, "No se ha encontrado el registro del usuario, consulte a su proveedor.",
           ModalResult::OK, mbOK}},
         [](ClientContext& context, Sandbox&) {
             TMainSession session(context, {});
             return session.Login(MakerServer::kEmail, MakerServer::kPassword) ? std::string("logged in") : "refused";
         },
         "refused"},
        {"digest and size questions",
         {{MsgType::Warning, kNoMd5 + " conta_setup.exe", ModalResult::OK, mbOK}},
         [](ClientContext& context, Sandbox&) {
             // The section is put together at run time because ftpbase has to be the file server's
             // own URL, which is when the program asks that server about its files.
             TStringList lines;
             lines.SetText("titulo=Prueba\r\nftpbase=" + context.Servers.FileUrl +
                           "\r\nfichero=/conta/2024/conta_setup.exe\r\n");
             // The constructor asks the questions itself. It shows the warning and leaves out the
             // file, so construction succeeds with 0 files.
             const TItemIni program(context, lines);
             return std::to_string(program.Files.Count()) + " files";
         },
         "0 files"},
        {"start report",
         {},
         [](ClientContext& context, Sandbox&) {
             // Building the query is enough to raise, since the signature is computed there; no
             // report is sent.
             return Raised([&] {
                 StartReportQuery(context.Servers, {"AB-12", "05-01-2025", "09:07:03", "", "/conta", "a.exe", "1"});
             });
         },
         "failed request: " + kNoMd5},
        {"end report",
         {},
         [](ClientContext& context, Sandbox&) {
             return Raised([&] { EndReportQuery(context.Servers, {"1042", "05-01-2025", "09:08:00", 10, 10, "OK"}); });
         },
         "failed request: " + kNoMd5},
    };
}

class SignedRequestsWithoutMd5 : public SignedRequestWithoutMd5, public ::testing::WithParamInterface<SignedCase> {};

// The signature fails the request before anything is sent, and the caller
// ends as it does when the request cannot reach its server.
TEST_P(SignedRequestsWithoutMd5, EndAsAFailedRequestAndSendNothing)
{
    const SignedCase& c = GetParam();
    // The boxes are announced before the request runs, because the scripted ui answers them while
    // the call is under way.
    for (const Box& box : c.boxes)
        ui.Expect(box.type, box.text, box.answer, box.buttons);
    EXPECT_EQ(c.make(context, sandbox), c.outcome);
    // Catches an announced box that did not appear, which the ui's own check for unexpected boxes
    // would not show.
    EXPECT_EQ(ui.Boxes().size(), c.boxes.size());
    EXPECT_TRUE(server->Requests().empty());
}

// Test names may hold only letters, digits and underscores, so the index is used here; the
// readable name comes from PrintTo.
INSTANTIATE_TEST_SUITE_P(Callers, SignedRequestsWithoutMd5, ::testing::ValuesIn(signedCases()),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace
