// The connect sequence of the main window and what its buttons decide, as
// the core runs them: no window, no QApplication; the scripted Ui answers,
// the sample maker site serves, a view records what it is told.
#include "client/MainFile.h"
#include "client/MainSession.h"
#include "support/MakerSite.h"
#include "support/ScriptedUi.h"
#include "support_client/SampleServerSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The serial number of the session's last field check; empty with none.
std::string SerialOf(const TMainSession& session)
{
    return session.Serial() ? session.Serial()->Serial : std::string();
}

using Trail = std::vector<std::string>;

// A login that is refused or gets no reply shows two messages, this one first and kWrongKey after
// it.
const std::string kNotFound = "No se ha encontrado el registro del usuario, consulte a su proveedor.";
const std::string kWrongKey = "La clave del usuario no es correcta, consulte a su proveedor.";

// What the session hands to its update function. The tests only record it and install nothing.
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
        // One site serves the whole suite, so the requests and changed files of the previous test
        // must be gone before this one compares its trail.
        SuiteSite::Reset();
        // The settings have to be in the context before SetupServerClients sets up the clients for
        // the sample site.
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
        // Without a group list, as before connecting or after a disconnect, the captions are empty
        // instead of an error.
        Trail captions;
        if (session.GroupFiles())
            for (const TGroupList::Entry& entry : *session.GroupFiles())
                captions.push_back(entry.Object->GroupCaption);
        return captions;
    }
    void ExpectNotConnected() const
    {
        EXPECT_FALSE(session.Connected());
        EXPECT_FALSE(session.DemoMode());
        EXPECT_FALSE(session.Busy());
    }

    ScriptedUi ui;
    ClientContext context{ui};
    std::vector<UpdateCall> updates;
    // Made before SetUp changes the servers in the context, so the session has to look at the
    // context itself and not at the values it had at construction. The function writes into
    // updates, which is therefore declared before the session.
    TMainSession session{context, [this](const std::string& url, const std::string& dir, const InstallerTrust& trust) {
                             updates.push_back({url, dir, trust});
                         }};
};

TEST_F(SessionTest, EveryEmptyLoginFieldIsNamedInOrderAndNothingIsSent)
{
    const std::string user = "Debe introducir el nombre de usuario (su correo electrónico)";
    const std::string password = "Debe introducir su clave de acceso";
    const std::string serial = "Debe introducir el número de serie de su programa";
    // All the missing fields are reported in one check, in the order user, password, serial. That
    // is not the order of the fields in TLoginFields, which begins with the serial.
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
        // A new session for each case, so that the missing serial is the result of this check and
        // not of an earlier one.
        TMainSession fresh(caseContext, {});
        for (const std::string& text : c.boxes)
            caseUi.Expect(MsgType::Error, text, ModalResult::OK, mbOK);
        EXPECT_FALSE(fresh.CheckUserData(c.fields)) << c.boxes.front();
        EXPECT_EQ(fresh.Serial(), nullptr);
    }
    EXPECT_TRUE(Site().Server().Requests().empty());

    EXPECT_TRUE(session.CheckUserData(Customer("CONTA-1234-5678-9ABC")));
    ASSERT_NE(session.Serial(), nullptr);
    // The first group is the part of the serial before its first dash.
    EXPECT_EQ(session.Serial()->Group1, "CONTA");
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(SessionTest, CustomerConnectLoadsTheGroupsLogsInAndBuildsTheCatalogue)
{
    ASSERT_TRUE(session.CheckUserData(Customer("CONTA-1234-5678-9ABC")));
    EXPECT_TRUE(session.ConnectCustomer(Customer("CONTA-1234-5678-9ABC")));
    EXPECT_TRUE(session.Connected());
    EXPECT_FALSE(session.DemoMode());
    EXPECT_TRUE(ui.Boxes().empty());
    // The login, ACTION=1, is sent last, after the version file, the configuration and the group
    // files. The serial beginning with CONTA goes with the files whose names begin with conta.
    EXPECT_EQ(RequestTrail(), (Trail{"tarvel.ini", "conf.ini", "conta_grupos.ini", "conta_programa.ini",
                                     "conta_utilidades.ini", "ACTION=1"}));
    EXPECT_EQ(GroupCaptions(), (Trail{"Contabilidad NORVEX", "Utilidades"}));
    EXPECT_TRUE(updates.empty());

    // ConnectCustomer only loads the groups; the catalogue has to be built from them in a step of
    // its own.
    session.BuildHandlerList();
    ASSERT_NE(session.Handlers(), nullptr);
    // Entry 0 is the caption of the first group, which makes its first program entry 1.
    EXPECT_EQ(session.Handlers()->Entries()[0], "Contabilidad NORVEX");
    ASSERT_NE(session.Handlers()->Program(1), nullptr);
    EXPECT_EQ(session.Handlers()->Program(1)->Titulo, "Contabilidad 2024 (FTP)");
    // The catalogue row of a program's file, as the automatic download asks.
    const TFileItem* file = session.Handlers()->Program(1)->File(0);
    // The path is kept without a slash at its end, so one is put between it and the name to get
    // the location that FindProgramRow looks for.
    const std::string location = file->Path + "/" + file->FileName;
    EXPECT_EQ(session.FindProgramRow(location), 1);
    EXPECT_EQ(session.FindProgramRow("/no/existe.exe"), -1);
    // An empty location is no match, even if a catalogue is there.
    EXPECT_EQ(session.FindProgramRow(""), -1);

    session.Disconnect();
    ExpectNotConnected();
    EXPECT_EQ(session.Handlers(), nullptr);
    EXPECT_EQ(session.GroupFiles(), nullptr);
    EXPECT_EQ(session.ServerConfig(), nullptr);
    // The location that gave row 1 before now gives -1, as the catalogue is gone.
    EXPECT_EQ(session.FindProgramRow(location), -1);
}

TEST_F(SessionTest, RefusedLoginTellsBothMessagesAndStaysNotConnected)
{
    TLoginFields fields = Customer("CONTA-1234-5678-9ABC");
    fields.Password = "no-es-la-clave";
    // A wrong password passes this check, which looks at the fields without asking the server, so
    // the refusal below comes from the login itself.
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
    // Changed after the session and its clients were set up, and still used for the login. It has
    // to stay well below the 5000 ms of the stall, or the server would answer before the session
    // gives up.
    context.Timeouts.Script = 300;
    // The & after the number ends it, so that the fault is meant for this action and not for one
    // such as 10.
    Site().Server().SetFaults(R"([{"match": "ACTION=1&", "action": "stall", "ms": 5000}])");
    ASSERT_TRUE(session.CheckUserData(Customer("CONTA-1234-5678-9ABC")));
    ui.Expect(MsgType::Information, kNotFound, ModalResult::OK, mbOK);
    ui.Expect(MsgType::Information, kWrongKey, ModalResult::OK, mbOK);
    EXPECT_FALSE(session.ConnectCustomer(Customer("CONTA-1234-5678-9ABC")));
    ExpectNotConnected();
}

TEST_F(SessionTest, DemonstrationsForgetTheSerialAndLoadTheirGroups)
{
    // Puts a serial into the session first, so that the null one below shows that ConnectDemo
    // dropped it.
    ASSERT_TRUE(session.CheckUserData(Customer("CONTA-1234-5678-9ABC")));
    EXPECT_TRUE(session.ConnectDemo());
    EXPECT_TRUE(session.Connected());
    EXPECT_TRUE(session.DemoMode());
    EXPECT_EQ(session.Serial(), nullptr);
    EXPECT_FALSE(GroupCaptions().empty());
    EXPECT_EQ(RequestTrail().front(), "tarvel.ini");
    EXPECT_TRUE(ui.Boxes().empty());
}

// A newer version offered and accepted: the update runs with the version
// file's trust, into the work folder for a customer and into a folder the
// user picks for the demonstrations; nothing is connected.
TEST_F(SessionTest, AcceptedUpdateRunsItAndStopsTheSequence)
{
    // The site offers 2.3 while the program calls itself 2.2, which is what brings up the
    // question. FIRMA comes back as the signature in the trust handed to the update.
    Site().WriteVersionFile("[ZEPLO]\nVERSION=2.3\nURLUPDATE=" + Site().BaseUrl() +
                            "/descargas/setup.sh\nFIRMA=ABCD\n");
    const std::string offer =
        "La versión de este programa 2.2 es obsoleta deberá actualizarla a: 2.3. ¿ Desea hacerlo ahora ?";
    ui.Expect(MsgType::Confirmation, offer, ModalResult::OK, mbOK | mbCancel);
    // No field check is needed before this call, since the sequence ends at the version file and
    // gets to no step that uses the serial.
    EXPECT_FALSE(session.ConnectCustomer(Customer("CONTA-1234-5678-9ABC")));
    ui.Expect(MsgType::Confirmation, offer, ModalResult::OK, mbOK | mbCancel);
    EXPECT_FALSE(session.ConnectDemo());
    ExpectNotConnected();
    // One request for each of the two attempts.
    EXPECT_EQ(RequestTrail(), (Trail{"tarvel.ini", "tarvel.ini"})) << "nothing after the version file";
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].url, Site().BaseUrl() + "/descargas/setup.sh");
    // The customer's update comes with a folder already chosen. An empty one, as for the
    // demonstrations, leaves the choice to be made by the user.
    EXPECT_FALSE(updates[0].dir.empty());
    EXPECT_TRUE(updates[1].dir.empty());
    EXPECT_EQ(updates[0].trust.Signature, "ABCD");
    EXPECT_EQ(updates[0].trust.VersionSite, Site().BaseUrl());
    // The trust carries both the site the version file came from and the file's full address,
    // which is the site followed by /tarvel/tarvel.ini.
    EXPECT_EQ(updates[0].trust.VersionFileUrl, Site().BaseUrl() + "/tarvel/tarvel.ini");
}

TEST_F(SessionTest, DeclinedUpdateStopsTheSequenceWithoutRunningIt)
{
    // No update address is given, since a declined offer must not get as far as using it.
    Site().WriteVersionFile("[ZEPLO]\nVERSION=2.3\n");
    ui.Expect(MsgType::Confirmation,
              "La versión de este programa 2.2 es obsoleta deberá actualizarla a: 2.3. ¿ Desea hacerlo ahora ?",
              ModalResult::Cancel, mbOK | mbCancel);
    // Declining does not mean going on with the old version: the connection is given up as well.
    EXPECT_FALSE(session.ConnectCustomer(Customer("CONTA-1234-5678-9ABC")));
    ExpectNotConnected();
    EXPECT_TRUE(updates.empty());
    EXPECT_EQ(RequestTrail(), Trail{"tarvel.ini"});
}

// Records every call as "Name" or "Name(0|1)"; the list steps also record
// the session's state at that moment, and may run a hook.
class RecordingView : public TMainView {
public:
    // Keeps a reference, so the view must not outlive the session it watches.
    explicit RecordingView(const TMainSession& session) : session_(session) {}

    Trail calls;
    // Both hooks run after the call has been recorded, so calls they cause come later in the
    // trail.
    std::function<void()> onFill;
    std::function<void()> onAutoDownload;
    // The state the list was filled in: busy, connected, a catalogue there.
    bool filledBusy = false, filledConnected = false, filledWithCatalogue = false;

    void EnableLoginEdits(bool on) override { add("EnableLoginEdits", on); }
    void EnableLoginGroup(bool on) override { add("EnableLoginGroup", on); }
    void EnableConnectButton(bool on) override { add("EnableConnectButton", on); }
    void EnableDemoButton(bool on) override { add("EnableDemoButton", on); }
    void SetConnectButton(bool connect) override { add("SetConnectButton", connect); }
    void SetDemoButton(bool demos) override { add("SetDemoButton", demos); }
    void ClearProgramList() override { calls.push_back("ClearProgramList"); }
    void FillProgramList() override
    {
        calls.push_back("FillProgramList");
        // Taken during the call, because Busy() is false again by the time the test gets control
        // back.
        filledBusy = session_.Busy();
        filledConnected = session_.Connected();
        filledWithCatalogue = session_.Handlers() != nullptr;
        if (onFill)
            onFill();
    }
    void AutoDownload() override
    {
        calls.push_back("AutoDownload");
        if (onAutoDownload)
            onAutoDownload();
    }

private:
    void add(const char* name, bool on) { calls.push_back(std::string(name) + (on ? "(1)" : "(0)")); }
    const TMainSession& session_;
};

// The calls that put the window back when a session ends. Leaving the demonstrations makes the
// same calls first and then adds those for its own two buttons.
const Trail kShownDisconnected{"SetConnectButton(1)", "ClearProgramList", "EnableDemoButton(1)", "EnableLoginGroup(1)",
                               "EnableLoginEdits(1)"};

// The first list is taken by value, as the result is built in it and the shared constants must
// stay unchanged.
Trail operator+(Trail a, const Trail& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class MainButtonsTest : public SessionTest {
protected:
    // Hides the function of the same name in SessionTest. The argument here is the password and
    // the serial is fixed, so Customer("otra") is a wrong password; a test that needs another
    // serial has to call SessionTest::Customer.
    static TLoginFields Customer(const std::string& password = MakerServer::kPassword)
    {
        TLoginFields fields = SessionTest::Customer("CONTA-1234-5678-9ABC");
        fields.Password = password;
        return fields;
    }
    // Presses both buttons again, as a click during the sequence would.
    void PressBoth()
    {
        session.ConnectOrDisconnect(Customer(), view);
        session.DemosOrDisconnect(view);
    }

    // Built after the session and destroyed before it, as the session is a member of the base
    // class.
    RecordingView view{session};
};

TEST_F(MainButtonsTest, ConnectRunsTheSequenceInOrderAndTheSecondPressDisconnects)
{
    // The press checks the fields itself: no CheckUserData comes before it, yet the session has
    // the serial afterwards.
    session.ConnectOrDisconnect(Customer(), view);
    EXPECT_EQ(view.calls, (Trail{"EnableLoginEdits(0)", "EnableDemoButton(0)", "SetConnectButton(0)", "FillProgramList",
                                 "AutoDownload"}));
    // The list is filled while the sequence still counts as at work, with the connection and the
    // catalogue already there.
    EXPECT_TRUE(view.filledBusy);
    EXPECT_TRUE(view.filledConnected);
    EXPECT_TRUE(view.filledWithCatalogue);
    EXPECT_TRUE(session.Connected());
    EXPECT_FALSE(session.DemoMode());
    EXPECT_FALSE(session.Busy());
    EXPECT_EQ(SerialOf(session), "CONTA-1234-5678-9ABC");
    // The list is filled with the default cursor, which stays at the end.
    ASSERT_FALSE(ui.CursorChanges().empty());
    EXPECT_EQ(ui.CursorChanges().front(), ScreenCursorShape::HourGlass);
    EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
    EXPECT_TRUE(ui.Boxes().empty());

    view.calls.clear();
    // Counted before the second press, as disconnecting must not send anything to the server.
    const std::size_t requests = Site().Server().Requests().size();
    session.ConnectOrDisconnect(Customer(), view);
    EXPECT_EQ(view.calls, kShownDisconnected);
    EXPECT_FALSE(session.Connected());
    EXPECT_EQ(session.Handlers(), nullptr);
    EXPECT_EQ(session.ServerConfig(), nullptr);
    // The serial stays until the next field check.
    EXPECT_EQ(SerialOf(session), "CONTA-1234-5678-9ABC");
    EXPECT_EQ(Site().Server().Requests().size(), requests);
}

// The connect sequence itself leaves only the entries the list shows, so the
// window is handed a catalogue whose entry i is row i: here the group file's
// "comun" section, a program without a title, is gone before the fill.
TEST_F(MainButtonsTest, ConnectLeavesOnlyTheListedEntriesBeforeTheListIsFilled)
{
    const auto entries = [this] {
        // Programs are marked with "P:" so that a caption cannot pass for a program of the same
        // name.
        Trail got;
        for (const TCatalogueEntries::Entry& entry : session.Handlers()->Entries())
            got.push_back(entry.Object ? "P:" + entry.Object->Titulo : entry.Text);
        return got;
    };
    Trail atFill;
    Trail rowsAtFill;
    // The state has to be copied while the list is being filled; looked at after the sequence, it
    // would not prove that the entries were already gone.
    view.onFill = [&] {
        atFill = entries();
        rowsAtFill = session.ProgramListRows();
    };
    session.ConnectOrDisconnect(SessionTest::Customer("NOMIN-1234-5678-9ABC"), view);
    EXPECT_EQ(atFill, (Trail{"Relación de descargas", "P:Nóminas", "Otras descargas", "P:Plantillas de nóminas"}));
    EXPECT_EQ(rowsAtFill,
              (Trail{"Relación de descargas", "       Nóminas", "Otras descargas", "       Plantillas de nóminas"}));
    const TItemIni* program = session.ProgramAt(1);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->Titulo, "Nóminas");
    // The entries alternate between caption and program, so the second program is row 3.
    EXPECT_EQ(session.FindProgramRow("/nominas/extra/nominas_plantillas.zip"), 3);

    // The groups do hold the untitled program that was dropped.
    ASSERT_NE(session.GroupFiles(), nullptr);
    const TMainFile* first = session.GroupFiles()->Object(0);
    ASSERT_TRUE(first && first->GroupIni);
    EXPECT_TRUE(first->GroupIni->SectionExists("comun"));
    // The default "-" comes back, which shows that the section has no title at all, not an empty
    // one.
    EXPECT_EQ(first->GroupIni->ReadString("comun", "titulo", "-"), "-");
}

TEST_F(MainButtonsTest, ConnectFailuresShowNoListAndGiveTheEditsBack)
{
    // A field error is found before the window is touched, so its list of calls is empty. A
    // refused login has locked the edits by then and must unlock them again.
    const struct {
        const char* name;
        TLoginFields fields;
        std::vector<std::string> boxes;
        Trail calls;
    } cases[] = {
        {"empty password",
         {"CONTA-1234-5678-9ABC", MakerServer::kEmail, ""},
         {"Debe introducir su clave de acceso"},
         {}},
        {"refused login",
         Customer("otra"),
         {"No se ha encontrado el registro del usuario, consulte a su proveedor.",
          "La clave del usuario no es correcta, consulte a su proveedor."},
         {"EnableLoginEdits(0)", "EnableLoginEdits(1)"}},
    };
    for (const auto& c : cases) {
        ScriptedUi caseUi;
        ClientContext caseContext(caseUi);
        // The new context starts without the sample site's settings and needs them before
        // SetupServerClients.
        caseContext.Servers = context.Servers;
        TMainSession fresh(caseContext, {});
        fresh.SetupServerClients();
        RecordingView record(fresh);
        // The texts tell the type: those that begin with "Debe" come from the field check and are
        // errors, the others come from the login and are information.
        for (const std::string& box : c.boxes)
            caseUi.Expect(box.rfind("Debe", 0) == 0 ? MsgType::Error : MsgType::Information, box, ModalResult::OK,
                          mbOK);
        fresh.ConnectOrDisconnect(c.fields, record);
        EXPECT_EQ(record.calls, c.calls) << c.name;
        EXPECT_FALSE(fresh.Connected()) << c.name;
        EXPECT_FALSE(fresh.Busy()) << c.name;
        EXPECT_EQ(caseUi.GetScreenCursor(), ScreenCursorShape::Default) << c.name;
    }
}

TEST_F(MainButtonsTest, DemonstrationsFillTheListWithoutAutomaticDownloadAndComeBackWithTheConnectButton)
{
    // Gives the session a serial to forget, without which the empty one below would prove nothing.
    ASSERT_TRUE(session.CheckUserData(Customer()));
    session.DemosOrDisconnect(view);
    EXPECT_EQ(view.calls,
              (Trail{"EnableLoginGroup(0)", "SetDemoButton(0)", "FillProgramList", "EnableConnectButton(0)"}));
    EXPECT_TRUE(view.filledBusy);
    EXPECT_TRUE(session.Connected());
    EXPECT_TRUE(session.DemoMode());
    EXPECT_EQ(SerialOf(session), "") << "the demonstrations forget the serial";
    // There is no ACTION=1, as the demonstrations do not log in.
    EXPECT_EQ(Site().RequestTrail(), (Trail{"tarvel.ini", "conf.ini", "demos.ini"}));

    view.calls.clear();
    session.DemosOrDisconnect(view);
    EXPECT_EQ(view.calls, (kShownDisconnected + Trail{"SetDemoButton(1)", "EnableConnectButton(1)"}));
    EXPECT_FALSE(session.Connected());
    EXPECT_FALSE(session.DemoMode());
}

TEST_F(MainButtonsTest, RefusedUpdateLeavesTheWindowAsItWas)
{
    Site().WriteVersionFile("[ZEPLO]\nVERSION=2.3\n");
    ui.Expect(MsgType::Confirmation,
              "La versión de este programa 2.2 es obsoleta deberá actualizarla a: 2.3. ¿ Desea hacerlo ahora ?",
              ModalResult::Cancel, mbOK | mbCancel);
    session.DemosOrDisconnect(view);
    // The question about the version comes before the first change to the window, so there is
    // nothing to put back.
    EXPECT_TRUE(view.calls.empty());
    EXPECT_FALSE(session.Connected());
    EXPECT_EQ(ui.GetScreenCursor(), ScreenCursorShape::Default);
}

// While a sequence is at work (here: while the list fills and while the
// automatic download runs) both buttons and the exit are ignored.
TEST_F(MainButtonsTest, PressesWhileASequenceIsAtWorkAreIgnored)
{
    int presses = 0;
    bool pressing = false;
    // Uses the local counters by reference, so the copy given to onAutoDownload below shares them.
    view.onFill = [&] {
        // A press that started a sequence of its own comes back here: fail,
        // rather than press again and nest sequences without end.
        if (pressing) {
            ADD_FAILURE() << "a press started a sequence while another was at work";
            return;
        }
        pressing = true;
        ++presses;
        PressBoth();
        // False without a box: the ui expects none, and asking would fail the test.
        EXPECT_FALSE(session.ConfirmExit());
        pressing = false;
    };
    view.onAutoDownload = view.onFill;
    session.ConnectOrDisconnect(Customer(), view);
    // One round of presses from filling the list and one from the automatic download.
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(view.calls, (Trail{"EnableLoginEdits(0)", "EnableDemoButton(0)", "SetConnectButton(0)", "FillProgramList",
                                 "AutoDownload"}));
    EXPECT_TRUE(session.Connected());
    const Trail trail = Site().RequestTrail();
    // A nested sequence would have asked for these a second time, even if the view had not been
    // told.
    for (const char* once : {"tarvel.ini", "conf.ini", "ACTION=1"})
        EXPECT_EQ(std::count(trail.begin(), trail.end(), once), 1) << once;

    session.Disconnect();
    view.calls.clear();
    session.DemosOrDisconnect(view);
    // Only one round more, because the demonstrations fill the list but start no automatic
    // download.
    EXPECT_EQ(presses, 3);
    EXPECT_TRUE(session.DemoMode());
    // Recorded after the list was filled, so the sequence went on to its end in spite of the
    // presses.
    EXPECT_EQ(view.calls.back(), "EnableConnectButton(0)");
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(MainButtonsTest, ExitAsksOnlyWhileConnected)
{
    // Not connected yet, so leaving is allowed without a question.
    EXPECT_TRUE(session.ConfirmExit());
    EXPECT_TRUE(ui.Boxes().empty());
    session.DemosOrDisconnect(view);
    ASSERT_TRUE(session.Connected());
    // Cancel comes first: a refused exit has to leave the session connected, or the second
    // question would not be asked and its expectation would be left over.
    for (const ModalResult answer : {ModalResult::Cancel, ModalResult::OK}) {
        ui.Expect(MsgType::Confirmation, "Está seguro que desea salir y cerrar la conexión", answer, mbOK | mbCancel);
        EXPECT_EQ(session.ConfirmExit(), answer == ModalResult::OK);
    }
    EXPECT_EQ(ui.Boxes().size(), 2u);
}

} // namespace
