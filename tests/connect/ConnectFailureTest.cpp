/*
 * Makes single requests of the connect and demonstration sequences fail and checks the messages
 * and the window left behind. Each table row holds fault rules as JSON for the test site and the
 * boxes expected, in order; the parameterised tests install the faults, script the answers, press
 * the button and leave the window state to ExpectNotConnected. Faults and expected boxes have to
 * be in place before the press, because the sequence runs inside it. Separate tests cover a second
 * attempt after a failure and a server that stays silent.
 */
#include "ConnectFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only type and text are given here; the tests work out the answer from the type.
struct Box {
    MsgType type;
    std::string text;
};

// The login comes last with valid defaults, so a row names it only when the login itself is what
// fails.
struct FailureCase {
    std::string what;
    std::string serial;
    std::string faults; // JSON array of fault rules
    std::vector<Box> boxes;
    std::string email = MakerServer::kEmail;
    std::string password = MakerServer::kPassword;
};

// Prints the description of the row, since the test's own name carries just its number.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.what;
}

const std::string kConnError = "Error en la conexión con el servidor de internet: ";
const std::string kNotFound = "No se ha encontrado el registro del usuario, consulte a su proveedor.";
// A login that is refused, answered with an HTTP error or dropped shows kNotFound and then this. A
// reply that is empty or not a number shows this one alone.
const std::string kWrongKey = "La clave del usuario no es correcta, consulte a su proveedor.";

// The action is pasted in as ready JSON members. Match "/tarvel/" with "action": "drop" gives
// {"match": "/tarvel/", "action": "drop"}.
std::string rule(const std::string& match, const std::string& action)
{
    return R"({"match": ")" + match + R"(", )" + action + "}";
}

// The body must already be escaped for JSON. The rows use raw strings, so \n stays two characters
// here and becomes a line break when the JSON is read; a real line break or a bare quote would
// spoil the rule.
std::string reply(const std::string& match, const std::string& body)
{
    return rule(match, R"("action": "reply", "body": ")" + body + "\"");
}

std::vector<FailureCase> customerCases()
{
    // The CONTA serial leads to a list of groups, conta_programa.ini and conta_utilidades.ini. If
    // none of them can be fetched the sequence ends without any box.
    const std::string conta = "CONTA-1234-5678-9ABC";
    // The NOMIN serial leads to nominas.ini and a common file, nominas_otras.ini; the failure of
    // either one is enough to stop the connect.
    const std::string nomin = "NOMIN-1-2-3";
    // An HTTP error or a dropped connection gives two boxes, the connection error and then the
    // missing downloads, while a reply of -7 arrives normally and gives only the second. That box
    // ends in 0 when conf.ini was not obtained, 1 when it led to nothing for the serial and 2 when
    // a group file failed. The & in a match closes the value, so ACTION=1& does not match
    // ACTION=12.
    return {
        {"version check refused",
         conta,
         "[" + reply("/tarvel/", R"([ZEPLO]\nVERSION=2.3\n)") + "]",
         {{MsgType::Confirmation,
           "La versión de este programa 2.2 es obsoleta deberá actualizarla a: 2.3. ¿ Desea hacerlo ahora ?"}}},
        {"version check failed",
         conta,
         "[" + rule("/tarvel/", R"("action": "status", "code": 404)") + "]",
         {{MsgType::Information, "Error en el control de versiones del programa: No se encuentra el recurso en "
                                 "el servidor 127.0.0.1 (HTTP 404)"}}},
        {"version file empty", conta, "[" + reply("/tarvel/", "") + "]", {}},
        {"conf.ini answered an HTTP error",
         conta,
         "[" + rule("FILE=conf.ini&", R"("action": "status", "code": 500)") + "]",
         {{MsgType::Error, kConnError + "Error HTTP 500 en el servidor 127.0.0.1"},
          {MsgType::Error, NoDownloads("0")}}},
        {"conf.ini connection dropped",
         conta,
         "[" + rule("FILE=conf.ini&", R"("action": "drop")") + "]",
         {{MsgType::Error, kConnError + "El servidor 127.0.0.1 ha cerrado la conexión sin responder"},
          {MsgType::Error, NoDownloads("0")}}},
        {"conf.ini answered a status code",
         conta,
         "[" + reply("FILE=conf.ini&", "-7") + "]",
         {{MsgType::Error, NoDownloads("0")}}},
        {"conf.ini is garbage",
         conta,
         "[" + reply("FILE=conf.ini&", "<html>Error 42</html>") + "]",
         {{MsgType::Error, NoDownloads("1")}}},
        {"product without config or URL", "XYZ-1-2-3", "[]", {{MsgType::Error, NoDownloads("1")}}},
        {"serial of three groups", "CONTA-1234-5678", "[]", {{MsgType::Error, NoDownloads("1")}}},
        {"serial of five groups", "CONTA-1-2-3-4", "[]", {{MsgType::Error, NoDownloads("1")}}},
        {"product's group file answered a status code",
         nomin,
         "[" + reply("FILE=nominas.ini&", "-7") + "]",
         {{MsgType::Error, NoDownloads("2")}}},
        {"product's group file answered an HTTP error",
         nomin,
         "[" + rule("FILE=nominas.ini&", R"("action": "status", "code": 503)") + "]",
         {{MsgType::Error, kConnError + "Error HTTP 503 en el servidor 127.0.0.1"},
          {MsgType::Error, NoDownloads("2")}}},
        {"common file not fetched",
         nomin,
         "[" + reply("FILE=nominas_otras.ini&", "-7") + "]",
         {{MsgType::Error, NoDownloads("2")}}},
        {"no group of the list fetched",
         conta,
         "[" + reply("FILE=conta_programa.ini&", "-7") + ", " + reply("FILE=conta_utilidades.ini&", "0") + "]",
         {}},
        {"login reply not a number",
         conta,
         "[" + reply("ACTION=1&", "bienvenido") + "]",
         {{MsgType::Information, kWrongKey}}},
        {"login reply empty", conta, "[" + reply("ACTION=1&", "") + "]", {{MsgType::Information, kWrongKey}}},
        {"login refused the password",
         conta,
         "[]",
         {{MsgType::Information, kNotFound}, {MsgType::Information, kWrongKey}},
         MakerServer::kEmail,
         "otra"},
        {"login does not know the user",
         conta,
         "[]",
         {{MsgType::Information, kNotFound}, {MsgType::Information, kWrongKey}},
         "nadie@ejemplo.es"},
        {"login answered an HTTP error",
         conta,
         "[" + rule("ACTION=1&", R"("action": "status", "code": 500)") + "]",
         {{MsgType::Information, kNotFound}, {MsgType::Information, kWrongKey}}},
        {"login connection dropped",
         conta,
         "[" + rule("ACTION=1&", R"("action": "drop")") + "]",
         {{MsgType::Information, kNotFound}, {MsgType::Information, kWrongKey}}},
    };
}

class ConnectFailureTest : public ConnectTest, public ::testing::WithParamInterface<FailureCase> {};

// Every failure shows its messages and leaves the window not connected,
// with the edits enabled again and the default cursor.
TEST_P(ConnectFailureTest, ShowsItsMessagesAndStaysNotConnected)
{
    const FailureCase& c = GetParam();
    Create();
    TypeLogin(c.serial, c.email, c.password);
    // Installed after Create and before the press, so that the faults meet the requests of the
    // connect sequence.
    Faults(c.faults);
    // Cancel declines the update, and in these rows that ends the connect as well. Error boxes
    // carry no other button than Cancel, so it is their only possible answer.
    for (const Box& box : c.boxes)
        ui.Expect(box.type, box.text,
                  box.type == MsgType::Confirmation ? ModalResult::Cancel
                  : box.type == MsgType::Error      ? ModalResult::Cancel
                                                    : ModalResult::OK);
    form->btnConectClick();
    ExpectNotConnected();
    // Checks the buttons of the boxes really shown: OK for information, OK and Cancel for a
    // question, Cancel alone for an error.
    for (const ScriptedUi::Box& shown : ui.Boxes())
        EXPECT_EQ(shown.Buttons, shown.Type == MsgType::Information    ? unsigned(mbOK)
                                 : shown.Type == MsgType::Confirmation ? unsigned(mbOK | mbCancel)
                                                                       : unsigned(mbCancel))
            << shown.Text;
}

// Test names allow only letters, digits and underscores, so the descriptions, with their blanks
// and apostrophes, cannot serve. A row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Customer, ConnectFailureTest, ::testing::ValuesIn(customerCases()),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The main group is read before the common file fails, and it stays in the session although the
// window is not connected.
TEST_F(ConnectTest, CommonFileFailureKeepsTheMainGroupUntilRenewed)
{
    Create();
    TypeLogin("NOMIN-1-2-3");
    Faults("[" + reply("FILE=nominas_otras.ini&", "-7") + "]");
    ui.Expect(MsgType::Error, NoDownloads("2"), ModalResult::Cancel);
    form->btnConectClick();
    ExpectNotConnected();
    EXPECT_EQ(GroupCaptions(), std::vector<std::string>{"Relación de descargas"});

    Site().Server().ClearFaults();
    // The second attempt must build the list anew: adding to the group kept from the first would
    // give three captions instead of two.
    form->btnConectClick();
    ExpectCustomerConnected();
    EXPECT_EQ(GroupCaptions(), (std::vector<std::string>{"Relación de descargas", "Otras descargas"}));
}

// Has no serial or login, because the demonstration button works without them.
struct DemoCase {
    std::string what;
    std::string faults;
    std::vector<Box> boxes;
};

void PrintTo(const DemoCase& c, std::ostream* os)
{
    *os << c.what;
}

class DemoFailureTest : public ConnectTest, public ::testing::WithParamInterface<DemoCase> {};

TEST_P(DemoFailureTest, ShowsItsMessagesAndStaysNotConnected)
{
    Create();
    Faults(GetParam().faults);
    // Information is answered with OK and the rest with Cancel, which for the version question
    // means no update.
    for (const Box& box : GetParam().boxes)
        ui.Expect(box.type, box.text, box.type == MsgType::Information ? ModalResult::OK : ModalResult::Cancel);
    form->btnDemosClick();
    ExpectNotConnected();
}

// An empty CONFIG and URL and a missing DEMOS section end in the same message, with the name of
// the demonstration in place of a number. A demos.ini answered with -7 shows nothing, yet the
// window must still return to not connected.
INSTANTIATE_TEST_SUITE_P(
    Demos, DemoFailureTest,
    ::testing::Values(
        DemoCase{"no CONFIG and no URL",
                 "[" + reply("FILE=conf.ini&", R"([DEMOS]\nCONFIG=\nURL=\n)") + "]",
                 {{MsgType::Error, NoDownloads("Versiones de demostración")}}},
        DemoCase{"no DEMOS section",
                 "[" + reply("FILE=conf.ini&", R"([CONTA]\nURL=x.ini\n)") + "]",
                 {{MsgType::Error, NoDownloads("Versiones de demostración")}}},
        DemoCase{"URL file answered a status code", "[" + reply("FILE=demos.ini&", "-7") + "]", {}},
        DemoCase{
            "conf.ini not fetched", "[" + reply("FILE=conf.ini&", "-3") + "]", {{MsgType::Error, NoDownloads("0")}}},
        DemoCase{"version check refused",
                 "[" + reply("/tarvel/", R"([ZEPLO]\nVERSION=9\n)") + "]",
                 {{MsgType::Confirmation, "La versión de este programa 2.2 es obsoleta deberá actualizarla "
                                          "a: 9. ¿ Desea hacerlo ahora ?"}}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace

namespace {

// The server-script client waits the context's script time-out for an
// answer (10 s; shortened here): a silent server ends the sequence like any
// failed login.
TEST_F(ConnectTest, StalledLoginTimesOutAndTheEditsComeBack)
{
    // Far below the 5000 of the stall, so the client has given up long before the server could
    // answer.
    context.Timeouts.Script = 300;
    Create();
    TypeLogin("CONTA-1234-5678-9ABC");
    Faults("[" + rule("ACTION=1&", R"("action": "stall", "ms": 5000)") + "]");
    // The same two boxes, in the same order, as for a refused or dropped login.
    ui.Expect(MsgType::Information, kNotFound, ModalResult::OK, mbOK);
    ui.Expect(MsgType::Information, kWrongKey, ModalResult::OK, mbOK);
    form->btnConectClick();
    ExpectNotConnected();
}

} // namespace
