// The connect sequence of the main window as the core runs it: no window,
// no QApplication; the scripted Ui answers, the sample maker site serves.
#include "client/MainFile.h"
#include "client/MainSession.h"
#include "support/MakerSite.h"
#include "support/ScriptedUi.h"
#include "support_client/SampleServerSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Trail = std::vector<std::string>;

const std::string kNotFound = "No se ha encontrado el registro del usuario, consulte a su proveedor.";
const std::string kWrongKey = "La clave del usuario no es correcta, consulte a su proveedor.";

struct UpdateCall {
    std::string url;
    std::string dir;
    InstallerTrust trust;
};

class SessionTest : public SandboxedTest {
protected:
    static void SetUpTestSuite() { SuiteSite::Start(); }
    static void TearDownTestSuite() { SuiteSite::Stop(); }
    void SetUp() override
    {
        SuiteSite::Reset();
        context.Servers = SampleServerSettings(Site().Server());
        context.Servers.VersionUrl = Site().BaseUrl();
        session.SetupServerClients();
    }

    static const MakerSite& Site() { return SuiteSite::Get(); }
    static TLoginFields Customer(const std::string& serial)
    {
        return {serial, MakerServer::kEmail, MakerServer::kPassword};
    }
    static Trail RequestTrail() { return Site().RequestTrail(); }
    Trail GroupCaptions() const
    {
        Trail captions;
        if (session.FGroupFiles)
            for (const TStringList::Entry& entry : *session.FGroupFiles)
                captions.push_back(dynamic_cast<TMainFile&>(*entry.Object).GroupCaption);
        return captions;
    }
    void ExpectNotConnected() const
    {
        EXPECT_FALSE(session.FConnected);
        EXPECT_FALSE(session.FDemoMode);
        EXPECT_FALSE(session.FBusy);
    }

    ScriptedUi ui;
    ClientContext context{ui};
    std::vector<UpdateCall> updates;
    TMainSession session{context, [this](const std::string& url, const std::string& dir, const InstallerTrust& trust) {
                             updates.push_back({url, dir, trust});
                         }};
};

TEST_F(SessionTest, EveryEmptyLoginFieldIsNamedInOrderAndNothingIsSent)
{
    const std::string user = "Debe introducir el nombre de usuario (su correo electrónico)";
    const std::string password = "Debe introducir su clave de acceso";
    const std::string serial = "Debe introducir el número de serie de su programa";
    const struct {
        TLoginFields fields;
        Trail boxes;
    } cases[] = {
        {{"", "", ""}, {user, password, serial}},
        {{"CONTA-1-2-3", "", "clave"}, {user}},
        {{"", "ana@example.com", "clave"}, {serial}},
        {{"CONTA-1-2-3", "ana@example.com", ""}, {password}},
    };
    for (const auto& c : cases) {
        ScriptedUi caseUi;
        ClientContext caseContext(caseUi);
        TMainSession fresh(caseContext, {});
        for (const std::string& text : c.boxes)
            caseUi.Expect(MsgType::Error, text, ModalResult::OK, mbOK);
        EXPECT_FALSE(fresh.CheckUserData(c.fields)) << c.boxes.front();
        EXPECT_EQ(fresh.FSerial, nullptr);
    }
    EXPECT_TRUE(Site().Server().Requests().empty());

    EXPECT_TRUE(session.CheckUserData(Customer("CONTA-1234-5678-9ABC")));
    ASSERT_NE(session.FSerial, nullptr);
    EXPECT_EQ(session.FSerial->Group1, "CONTA");
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(SessionTest, CustomerConnectLoadsTheGroupsLogsInAndBuildsTheCatalogue)
{
    ASSERT_TRUE(session.CheckUserData(Customer("CONTA-1234-5678-9ABC")));
    EXPECT_TRUE(session.ConnectCustomer(Customer("CONTA-1234-5678-9ABC")));
    EXPECT_TRUE(session.FConnected);
    EXPECT_FALSE(session.FDemoMode);
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(RequestTrail(), (Trail{"tarvel.ini", "conf.ini", "conta_grupos.ini", "conta_programa.ini",
                                     "conta_utilidades.ini", "ACTION=1"}));
    EXPECT_EQ(GroupCaptions(), (Trail{"Contabilidad NORVEX", "Utilidades"}));
    EXPECT_TRUE(updates.empty());

    session.BuildHandlerList();
    ASSERT_NE(session.FHandlers, nullptr);
    EXPECT_EQ(session.FHandlers->Items[0], "Contabilidad NORVEX");
    ASSERT_NE(session.FHandlers->Program(1), nullptr);
    EXPECT_EQ(session.FHandlers->Program(1)->Titulo, "Contabilidad 2024");
    // The catalogue row of a program's file, as the automatic download asks.
    const TFileItem* file = session.FHandlers->Program(1)->File(0);
    const std::string location = file->Path + "/" + file->FileName;
    EXPECT_EQ(session.FindProgramRow(location), 1);
    EXPECT_EQ(session.FindProgramRow("/no/existe.exe"), -1);
    EXPECT_EQ(session.FindProgramRow(""), -1);

    session.Disconnect();
    ExpectNotConnected();
    EXPECT_EQ(session.FHandlers, nullptr);
    EXPECT_EQ(session.FGroupFiles, nullptr);
    EXPECT_EQ(session.FServerConfig, nullptr);
    EXPECT_EQ(session.FindProgramRow(location), -1);
}

TEST_F(SessionTest, RefusedLoginTellsBothMessagesAndStaysNotConnected)
{
    TLoginFields fields = Customer("CONTA-1234-5678-9ABC");
    fields.Password = "no-es-la-clave";
    ASSERT_TRUE(session.CheckUserData(fields));
    ui.Expect(MsgType::Information, kNotFound, ModalResult::OK, mbOK);
    ui.Expect(MsgType::Information, kWrongKey, ModalResult::OK, mbOK);
    EXPECT_FALSE(session.ConnectCustomer(fields));
    ExpectNotConnected();
}

// The script time-out comes from the context: a silent server ends the
// sequence like a refused login, without waiting out the real 10 s.
TEST_F(SessionTest, StalledLoginEndsAfterTheContextsScriptTimeOut)
{
    context.Timeouts.Script = 300;
    Site().Server().SetFaults(R"([{"match": "ACTION=1&", "action": "stall", "ms": 5000}])");
    ASSERT_TRUE(session.CheckUserData(Customer("CONTA-1234-5678-9ABC")));
    ui.Expect(MsgType::Information, kNotFound, ModalResult::OK, mbOK);
    ui.Expect(MsgType::Information, kWrongKey, ModalResult::OK, mbOK);
    EXPECT_FALSE(session.ConnectCustomer(Customer("CONTA-1234-5678-9ABC")));
    ExpectNotConnected();
}

TEST_F(SessionTest, DemonstrationsForgetTheSerialAndLoadTheirGroups)
{
    ASSERT_TRUE(session.CheckUserData(Customer("CONTA-1234-5678-9ABC")));
    EXPECT_TRUE(session.ConnectDemo());
    EXPECT_TRUE(session.FConnected);
    EXPECT_TRUE(session.FDemoMode);
    EXPECT_EQ(session.FSerial, nullptr);
    EXPECT_FALSE(GroupCaptions().empty());
    EXPECT_EQ(RequestTrail().front(), "tarvel.ini");
    EXPECT_TRUE(ui.Boxes().empty());
}

// A newer version offered and accepted: the update runs with the version
// file's trust, into the work folder for a customer and into a folder the
// user picks for the demonstrations; nothing is connected.
TEST_F(SessionTest, AcceptedUpdateRunsItAndStopsTheSequence)
{
    Site().WriteVersionFile("[ZEPLO]\nVERSION=2.3\nURLUPDATE=" + Site().BaseUrl() +
                            "/descargas/setup.sh\nFIRMA=ABCD\n");
    const std::string offer =
        "La versión de este programa 2.2 es obsoleta deberá actualizarla a: 2.3. ¿ Desea hacerlo ahora ?";
    ui.Expect(MsgType::Confirmation, offer, ModalResult::OK, mbOK | mbCancel);
    EXPECT_FALSE(session.ConnectCustomer(Customer("CONTA-1234-5678-9ABC")));
    ui.Expect(MsgType::Confirmation, offer, ModalResult::OK, mbOK | mbCancel);
    EXPECT_FALSE(session.ConnectDemo());
    ExpectNotConnected();
    EXPECT_EQ(RequestTrail(), (Trail{"tarvel.ini", "tarvel.ini"})) << "nothing after the version file";
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].url, Site().BaseUrl() + "/descargas/setup.sh");
    EXPECT_FALSE(updates[0].dir.empty());
    EXPECT_TRUE(updates[1].dir.empty());
    EXPECT_EQ(updates[0].trust.Signature, "ABCD");
    EXPECT_EQ(updates[0].trust.VersionSite, Site().BaseUrl());
    EXPECT_EQ(updates[0].trust.VersionFileUrl, Site().BaseUrl() + "/tarvel/tarvel.ini");
}

TEST_F(SessionTest, DeclinedUpdateStopsTheSequenceWithoutRunningIt)
{
    Site().WriteVersionFile("[ZEPLO]\nVERSION=2.3\n");
    ui.Expect(MsgType::Confirmation,
              "La versión de este programa 2.2 es obsoleta deberá actualizarla a: 2.3. ¿ Desea hacerlo ahora ?",
              ModalResult::Cancel, mbOK | mbCancel);
    EXPECT_FALSE(session.ConnectCustomer(Customer("CONTA-1234-5678-9ABC")));
    ExpectNotConnected();
    EXPECT_TRUE(updates.empty());
    EXPECT_EQ(RequestTrail(), Trail{"tarvel.ini"});
}

} // namespace
