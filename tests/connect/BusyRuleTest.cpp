/*
 * Checks that presses made while a connect or demonstration sequence is running have no effect,
 * and what leaving the program does once connected or when an update is accepted. A hook on the
 * scripted interface's message processing presses the buttons from inside the running sequence, so
 * it must be installed before the click that starts it. The outcome is read from the window state,
 * the site's request trail and the boxes shown.
 */
#include "ConnectFixture.h"

#include "client/ui/fudptools.h"
#include "support/EnvGuard.h"
#include "support/FakeDesktop.h"
#include "support/SigningKey.h"
#include "support_qt/AppQuit.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The counters prove that presses really took place; with none, the tests of unchanged state would
// pass without testing anything. The flag marks that the hook is inside its own presses.
struct Presses {
    int total = 0;
    // Counted apart because the same button would now end the connection instead of starting one,
    // while the sequence is still busy.
    int whileConnected = 0; // the list shown, "&Desconectar" on the buttons
    bool pressing = false;
};

// At every message point of a running sequence, presses what would start,
// end or repeat one: the connect button, the demonstration button and
// "&Salir".
void PressEverythingWhileBusy(ScriptedUi& ui, TMainForm& form, const TMainSession& session, Presses& presses)
{
    // The hook keeps references to all the arguments, so they must outlive any message processing
    // that calls it.
    ui.SetProcessMessagesHook([&] {
        // A press that started a sequence of its own comes back here: fail,
        // rather than press again and nest sequences without end.
        if (presses.pressing) {
            ADD_FAILURE() << "a press started a sequence while another was at work";
        } else if (session.Busy()) {
            // Set before the three presses and cleared after them, so a call of the hook in
            // between can only come from a sequence that one of them started.
            presses.pressing = true;
            ++presses.total;
            if (session.Connected())
                ++presses.whileConnected;
            form.btnConectClick();
            form.btnDemosClick();
            form.btnSalirClick();
            presses.pressing = false;
        }
        // Done on every call, busy or not, so that waiting Qt events are still delivered.
        QCoreApplication::processEvents();
    });
}

TEST_F(ConnectTest, ClicksWhileAConnectIsAtWorkChangeNothing)
{
    Create();
    TypeLogin("CONTA-1234-5678-9ABC");
    Presses presses;
    PressEverythingWhileBusy(ui, *form, Session(), presses);

    form->btnConectClick();

    ExpectCustomerConnected();
    EXPECT_TRUE(form->isVisible());
    // More than three means that the hook pressed at several points of the sequence and not just
    // at its start.
    EXPECT_GT(presses.total, 3);
    EXPECT_GT(presses.whileConnected, 0);
    // A second sequence would have asked for these again, so exactly one of each shows that no
    // press got through.
    EXPECT_EQ(CountRequests("tarvel.ini"), 1);
    EXPECT_EQ(CountRequests("conf.ini"), 1);
    EXPECT_EQ(CountRequests("ACTION=1"), 1);
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(ConnectTest, ClicksWhileTheDemonstrationLoadsChangeNothing)
{
    Create();
    Presses presses;
    PressEverythingWhileBusy(ui, *form, Session(), presses);

    form->btnDemosClick();

    ExpectDemoConnected();
    EXPECT_TRUE(form->isVisible());
    EXPECT_GT(presses.total, 1);
    EXPECT_GT(presses.whileConnected, 0);
    // The trail is compared whole and in order: a repeated or additional request fails the test.
    EXPECT_EQ(RequestTrail(), (std::vector<std::string>{"tarvel.ini", "conf.ini", "demos.ini"}));
    EXPECT_TRUE(ui.Boxes().empty());
}

// A finished demonstration is no longer busy, so the exit button works again, but it must ask
// first; Cancel leaves window and connection as they were.
TEST_F(ConnectTest, ExitWhileTheDemonstrationListIsLoadedAsks)
{
    Create();
    form->btnDemosClick();
    ASSERT_TRUE(Session().Connected());
    ui.Expect(MsgType::Confirmation, "Está seguro que desea salir y cerrar la conexión", ModalResult::Cancel,
              mbOK | mbCancel);
    controls->btnSalir->click();
    EXPECT_TRUE(form->isVisible());
    ExpectDemoConnected();
}

TEST_F(ConnectTest, SignedUpdateOfferedAtConnectRunsAndEndsTheProgram)
{
    SigningKey key;
    // The key is appended to the settings file prepared in SetUp and must be there before Create
    // reads it.
    std::ofstream(sandbox.File("nxinicio.ini"), std::ios::app) << "CLAVEPUBLICA=" << key.PublicKeyBase64() << "\r\n";
    const std::string marker = sandbox.File("instalado.txt");
    const std::string script = "#!/bin/sh\necho instalado > '" + marker + "'\n";
    Site().WriteWww("descargas/gestor-2.3.sh", script);
    // The signature is made from the same string that the site serves, so a change to the script
    // carries over to both.
    Site().WriteVersionFile(
        "[ZEPLO]\nVERSION=2.3\nURLUPDATE=${FILESERVER}/descargas/gestor-2.3.sh\nFIRMA=" + key.Sign(script) + "\n");
    std::filesystem::create_directories(sandbox.File("tmp"));
    EnvGuard tmpdir("TMPDIR", sandbox.File("tmp"));

    Create();
    TypeLogin("CONTA-1234-5678-9ABC");
    // Both boxes open during the click, one after the other, so they are expected beforehand and
    // in this order.
    ui.Expect(MsgType::Confirmation,
              "La versión de este programa 2.2 es obsoleta deberá actualizarla a: 2.3. ¿ Desea hacerlo ahora ?",
              ModalResult::OK, mbOK | mbCancel);
    ui.Expect(MsgType::Information, "El programa finalizará ahora y se ejecutará la instalación de la nueva versión",
              ModalResult::OK, mbOK);

    EXPECT_TRUE(EndsApplication([&] { controls->btnConect->click(); }));
    // The marker is written by the installer script, which may still be running after the
    // application has ended, hence the wait.
    ASSERT_TRUE(WaitForFile(marker));
    // There is no conf.ini in the trail: an accepted update ends the sequence before any program
    // list is requested.
    EXPECT_EQ(RequestTrail(), (std::vector<std::string>{"tarvel.ini", "gestor-2.3.sh"}));
    EXPECT_FALSE(Session().Connected());
    EXPECT_TRUE(controls->edUsername->isEnabled());
}

} // namespace
