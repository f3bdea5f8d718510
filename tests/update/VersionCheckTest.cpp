/*
 * Runs the program's version check against version files and faults served by the sample site, and
 * checks its answer, the boxes it shows, the requests it makes and the page it opens. Each test
 * first sets what the site serves, then scripts the expected boxes, and only then runs the check.
 * The two parameterized suites cover the outcomes without a box and the failures told in one box;
 * the single tests follow the offer of a newer version.
 */
#include "UpdateFixture.h"

#include "client/ui/fudptools.h"
#include "support/SampleServers.h"

#include <gtest/gtest.h>

namespace {

// upToDate is the expected result of the check: true lets the connection go on, false stops it,
// here without a box in either case.
struct SilentCase {
    const char* what;
    const char* versionFile;
    bool upToDate;
};

// GoogleTest finds this by argument lookup and prints the case's description instead of its raw
// bytes.
void PrintTo(const SilentCase& c, std::ostream* os)
{
    *os << c.what;
}

class SilentVersionCheckTest : public UpdateTest, public ::testing::WithParamInterface<SilentCase> {};

// None of these shows a box, opens the browser or asks for an installer.
TEST_P(SilentVersionCheckTest, DecidesWithoutABox)
{
    Site().WriteVersionFile(GetParam().versionFile);
    EXPECT_EQ(CheckFromConnect(), GetParam().upToDate) << GetParam().what;
    EXPECT_TRUE(ui.Boxes().empty());
    // The list must match exactly, so a second request, such as one for the installer, fails the
    // test too.
    EXPECT_EQ(Site().RequestedPaths(), std::vector<std::string>{"/tarvel/tarvel.ini"});
    EXPECT_FALSE(browser->Started());
}

// Versions compare as text, not as numbers: "2.10" against "2.2" is decided at the third
// character, where '1' sorts before '2', so 2.10 counts as older. A file with text but no usable
// VERSION counts as up to date, while a wholly empty file does not. The last case is newer but has
// neither address nor message, so the check refuses without telling why.
INSTANTIATE_TEST_SUITE_P(
    VersionFiles, SilentVersionCheckTest,
    ::testing::Values(SilentCase{"equal", "[ZEPLO]\nVERSION=2.2\nURLUPDATE=http://x/s.sh\n", true},
                      SilentCase{"older", "[ZEPLO]\nVERSION=2.1\nURLUPDATE=http://x/s.sh\n", true},
                      SilentCase{"2.10 sorts before 2.2", "[ZEPLO]\nVERSION=2.10\nURLUPDATE=http://x/s.sh\n", true},
                      SilentCase{"blanks around an equal text", "[ZEPLO]\nVERSION=  2.2\t\n", true},
                      SilentCase{"empty VERSION", "[ZEPLO]\nVERSION=\nMENSAJE=nada\n", true},
                      SilentCase{"no VERSION key", "[ZEPLO]\nURLUPDATE=http://x/s.sh\n", true},
                      SilentCase{"section missing", "[OTRA]\nVERSION=9.9\n", true},
                      SilentCase{"not an ini text", "<html><body>Mantenimiento</body></html>\n", true},
                      SilentCase{"section name in other case", "[zeplo]\nversion=2.1\n", true},
                      SilentCase{"empty file", "", false},
                      SilentCase{"newer, URLUPDATE blank, no MENSAJE", "[ZEPLO]\nVERSION=2.3\nURLUPDATE=  \n", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The version is newer but there is nothing to download, so no offer is made: the user gets
// MENSAJE alone, and the check still answers false.
TEST_F(UpdateTest, NewerWithBlankUrlShowsOnlyTheMessage)
{
    Site().WriteVersionFile("[ZEPLO]\nVERSION=2.3\nURLUPDATE=\nMENSAJE=Llame a su distribuidor\n");
    ui.Expect(MsgType::Information, "Llame a su distribuidor", ModalResult::OK, mbOK);
    EXPECT_FALSE(CheckFromConnect());
}

TEST_F(UpdateTest, CancelAtTheOfferDownloadsNothing)
{
    // MENSAJE is published as well, yet only the offer is scripted: cancelling ends the check
    // before the message's turn.
    PublishInstaller("setup.sh", nullptr, "MENSAJE=Novedades\n");
    ui.Expect(MsgType::Confirmation, Offer("2.3"), ModalResult::Cancel, mbOK | mbCancel);
    EXPECT_FALSE(CheckFromConnect());
    EXPECT_EQ(Site().RequestedPaths(), std::vector<std::string>{"/tarvel/tarvel.ini"});
    EXPECT_FALSE(std::filesystem::exists(WorkFolder() + "/setup.sh"));
}

TEST_F(UpdateTest, WithoutUrlTheOfferIsForTheVersionSite)
{
    // "2.2.1" begins with the whole of "2.2" and is longer, so as text it sorts after it and
    // counts as newer.
    Site().WriteVersionFile("[ZEPLO]\nVERSION=2.2.1\n");
    ui.Expect(MsgType::Confirmation, Offer("2.2.1"), ModalResult::OK, mbOK | mbCancel);
    // The false before the last argument selects the browser instead of the self-update that
    // CheckFromConnect asks for. With no URLUPDATE the page opened is the VersionUrl that SetUp
    // put in the context.
    EXPECT_FALSE(CheckProgramVersion(context, runUpdate, VersionUrl(), "2.2", "ZEPLO", false, true));
    EXPECT_EQ(browser->WaitForUrl(), Site().BaseUrl());
}

TEST_F(UpdateTest, BrowserPathShowsTheMessageThenOpensThePage)
{
    // Blanks around URLUPDATE are dropped before the page is opened, but the blank that starts
    // MENSAJE is kept, as the expected box text shows.
    Site().WriteVersionFile("[ZEPLO]\nVERSION=3\nURLUPDATE= ${FILESERVER}/info/actualizacion.html \n"
                            "MENSAJE= Nueva versión disponible\n");
    ui.Expect(MsgType::Confirmation, Offer("3"), ModalResult::OK, mbOK | mbCancel);
    ui.Expect(MsgType::Information, " Nueva versión disponible", ModalResult::OK, mbOK);
    EXPECT_FALSE(CheckProgramVersion(context, runUpdate, VersionUrl(), "2.2", "ZEPLO", false, true));
    EXPECT_EQ(browser->WaitForUrl(), Site().BaseUrl() + "/info/actualizacion.html");
    // The page's address is only handed to the browser; the program itself requests nothing but
    // the version file.
    EXPECT_EQ(Site().RequestedPaths(), std::vector<std::string>{"/tarvel/tarvel.ini"});
}

TEST_F(UpdateTest, TheVersionRequestCarriesNoAccountAndFollowsNoRedirect)
{
    Site().Server().SetFaults(
        R"([{"match": "/tarvel/tarvel.ini", "action": "redirect", "location": "/tarvel/otro.ini"}])");
    // The redirect's target offers the equal version 2.2, so following it would give true and no
    // box; the error box and the single logged request show that it was not followed.
    Site().WriteWww("tarvel/otro.ini", "[ZEPLO]\nVERSION=2.2\n");
    ui.Expect(MsgType::Information,
              "Error en el control de versiones del programa: El servidor 127.0.0.1 ha redirigido la "
              "petición a otra dirección (HTTP 302)",
              ModalResult::OK, mbOK);
    EXPECT_FALSE(CheckFromConnect());
    const std::vector<LoggedRequest> requests = Site().Server().Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Get("authorization"), "false");
}

// faults is the JSON handed to the sample server; message is the part of the box text that follows
// the common prefix.
struct FailureCase {
    const char* what;
    const char* faults;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.what;
}

class VersionFailureTest : public UpdateTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(VersionFailureTest, ToldAndNotConnected)
{
    // Kept far below the 3000 ms of the stall case, so the wait runs out before the server
    // answers.
    context.Timeouts.Server = 300;
    Site().Server().SetFaults(GetParam().faults);
    ui.Expect(MsgType::Information, std::string("Error en el control de versiones del programa: ") + GetParam().message,
              ModalResult::OK, mbOK);
    EXPECT_FALSE(CheckFromConnect()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, VersionFailureTest,
    ::testing::Values(FailureCase{"not found", R"([{"match": "tarvel.ini", "action": "status", "code": 404}])",
                                  "No se encuentra el recurso en el servidor 127.0.0.1 (HTTP 404)"},
                      FailureCase{"server error", R"([{"match": "tarvel.ini", "action": "status", "code": 500}])",
                                  "Error HTTP 500 en el servidor 127.0.0.1"},
                      FailureCase{"stall", R"([{"match": "tarvel.ini", "action": "stall", "ms": 3000}])",
                                  "Tiempo de espera agotado esperando la respuesta del servidor 127.0.0.1"},
                      FailureCase{"connection dropped", R"([{"match": "tarvel.ini", "action": "drop"}])",
                                  "El servidor 127.0.0.1 ha cerrado la conexión sin responder"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Here no server answers at all, so the failure comes from the connection itself and not from a
// fault set on the sample site.
TEST_F(UpdateTest, UnreachableSiteIsToldAndNotConnected)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/tarvel/tarvel.ini";
    ui.Expect(MsgType::Information,
              "Error en el control de versiones del programa: No se ha podido conectar con el servidor "
              "127.0.0.1",
              ModalResult::OK, mbOK);
    EXPECT_FALSE(CheckProgramVersion(context, runUpdate, url, "2.2", "ZEPLO", true, true));
}

} // namespace
