// The test helpers must fail a test where a window would otherwise answer
// wrongly or hang; these cases check that they do.
#include "platform/ui/QtUi.h"
#include "support/ScriptedUi.h"
#include "support_qt/ModalDriver.h"

#include <QApplication>
#include <QMessageBox>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

// The failures a block of test code reports, kept from the running test.
std::vector<std::string> failuresOf(const std::function<void()>& block)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // The reporter keeps the failures of this thread only, and only while it lives. Helpers
        // that report from their destructors must therefore be created inside the block.
        block();
    }
    // Copied out as plain texts, because the results die with this function.
    std::vector<std::string> messages;
    messages.reserve(static_cast<std::size_t>(results.size()));
    for (int i = 0; i < results.size(); ++i)
        messages.emplace_back(results.GetTestPartResult(i).message());
    return messages;
}

TEST(ScriptedUi, AnswersExpectedBoxesInOrderAndRecordsThem)
{
    ScriptedUi ui;
    // Boxes are matched in the order in which they were expected; each Expect returns the ui so
    // that calls can be chained.
    ui.Expect(MsgType::Confirmation, "¿ Salir ?", ModalResult::OK, mbOK | mbCancel)
        .Expect(MsgType::Error, "Debe introducir su clave de acceso", ModalResult::OK)
        .ExpectMessage("Hola");
    {
        // The guard shows the hourglass while it lives. The first box is asked inside its scope
        // and the next after it, so the recorded cursors differ: HourGlass, then Default.
        CursorGuard guard(ui);
        EXPECT_EQ(ui.MessageDlg("¿ Salir ?", MsgType::Confirmation, mbOK | mbCancel), ModalResult::OK);
    }
    EXPECT_EQ(ui.MessageDlg("Debe introducir su clave de acceso", MsgType::Error, mbOK), ModalResult::OK);
    ui.ShowMessage("Hola");
    // An assertion that stops the test, since the indexes below would read past the end of a
    // shorter list.
    ASSERT_EQ(ui.Boxes().size(), 3u);
    EXPECT_EQ(ui.Boxes()[0].Cursor, ScreenCursorShape::HourGlass);
    EXPECT_EQ(ui.Boxes()[1].Cursor, ScreenCursorShape::Default);
    EXPECT_TRUE(ui.Boxes()[2].Plain);
    EXPECT_EQ(ui.PendingBoxes(), 0u);
}

// One mismatch between script and box: script sets up what is expected, show asks the box, and
// failure is a part of the first message that must be reported.
struct WrongBoxCase {
    const char* name;
    std::function<void(ScriptedUi&)> script;
    std::function<ModalResult(Ui&)> show;
    const char* failure;
};

void PrintTo(const WrongBoxCase& c, std::ostream* os)
{
    *os << c.name << ", fails with '" << c.failure << "'";
}

class ScriptedUiWrongBox : public ::testing::TestWithParam<WrongBoxCase> {};

TEST_P(ScriptedUiWrongBox, FailsTheTestAndAnswersCancel)
{
    const WrongBoxCase& c = GetParam();
    ModalResult answer = ModalResult::None;
    std::vector<std::string> failures = failuresOf([&] {
        // Created inside the block so that failures reported when it is destroyed are caught too.
        // An expectation left over can add a message of its own, so only the first one is
        // compared.
        ScriptedUi ui;
        c.script(ui);
        answer = c.show(ui);
    });
    // The answer started as None, so Cancel shows that the wrong box did return to its caller
    // rather than throw or wait.
    EXPECT_EQ(answer, ModalResult::Cancel);
    ASSERT_FALSE(failures.empty());
    EXPECT_THAT(failures.front(), HasSubstr(c.failure));
}

// The same box for each case, so that only the script decides what goes wrong.
ModalResult showSalir(Ui& ui)
{
    return ui.MessageDlg("¿ Salir ?", MsgType::Confirmation, mbOK | mbCancel);
}

// The scripts disagree with the box of showSalir in turn: nothing expected, another text, another
// type, other buttons, and an answer, Retry, that OK and Cancel do not offer. The last argument
// names the tests after the cases, so the names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedUiWrongBox,
    ::testing::Values(
        WrongBoxCase{"Unexpected", [](ScriptedUi&) {}, showSalir, "unexpected confirmation box"},
        WrongBoxCase{"OtherText",
                     [](ScriptedUi& ui) { ui.Expect(MsgType::Confirmation, "¿ Seguro ?", ModalResult::OK); }, showSalir,
                     "expected confirmation box \"¿ Seguro ?\""},
        WrongBoxCase{"OtherType", [](ScriptedUi& ui) { ui.Expect(MsgType::Warning, "¿ Salir ?", ModalResult::OK); },
                     showSalir, "expected warning box"},
        WrongBoxCase{
            "OtherButtons",
            [](ScriptedUi& ui) { ui.Expect(MsgType::Confirmation, "¿ Salir ?", ModalResult::Yes, mbYes | mbNo); },
            showSalir, "[Yes,No]"},
        WrongBoxCase{"AnswerNotOffered",
                     [](ScriptedUi& ui) { ui.Expect(MsgType::Confirmation, "¿ Salir ?", ModalResult::Retry); },
                     showSalir, "not a button"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptedUi, PrefixExpectationMatchesTheBeginningOnly)
{
    ScriptedUi::Expected e;
    e.Type = MsgType::Error;
    e.Text = "No se ha podido guardar";
    e.Prefix = true;
    e.Answer = ModalResult::OK;
    ModalResult answer = ModalResult::None;
    std::vector<std::string> failures = failuresOf([&] {
        ScriptedUi ui;
        // Expected twice for three boxes. The first box uses up one expectation, and the second
        // box does not begin with the prefix and fails. The third box matches the remaining
        // expectation, so a mismatch does not use one up; if it did, there would be two failures
        // instead of one.
        ui.Expect(e).Expect(e);
        answer = ui.MessageDlg("No se ha podido guardar: disco lleno", MsgType::Error, mbOK);
        ui.MessageDlg("Se ha podido guardar", MsgType::Error, mbOK);
        ui.MessageDlg("No se ha podido guardar", MsgType::Error, mbOK);
    });
    EXPECT_EQ(answer, ModalResult::OK);
    ASSERT_EQ(failures.size(), 1u);
    // The message marks a prefix by the dots after it.
    EXPECT_THAT(failures[0], HasSubstr("\"No se ha podido guardar...\""));
}

TEST(ScriptedUi, ExpectationsNeverShownFailAtTheEnd)
{
    // Nothing is shown or picked, so both failures come from the end of the ScriptedUi's life:
    // first the box, then the queued folder.
    std::vector<std::string> failures = failuresOf([] {
        ScriptedUi ui;
        ui.Expect(MsgType::Information, "La clave del usuario no es correcta", ModalResult::OK);
        ui.QueueFolder("/tmp");
    });
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_THAT(failures[0], HasSubstr("was never shown"));
    EXPECT_THAT(failures[1], HasSubstr("folder"));
}

TEST(ScriptedUi, RecordsCursorPumpsInfoWindowsAndFolders)
{
    ScriptedUi ui;
    int hooked = 0;
    ui.SetProcessMessagesHook([&] { ++hooked; });
    // An empty folder is queued like any other answer and is used up by the second question, so it
    // does not count as left over.
    ui.QueueFolder("/srv/descargas").QueueFolder("");
    {
        CursorGuard guard(ui);
        ui.ProcessMessages();
        ui.ShowInfoWindow("Conectando...");
        EXPECT_TRUE(ui.InfoWindowVisible());
        ui.HideInfoWindow();
    }
    EXPECT_EQ(ui.BrowseForDirectory("Seleccione", "/home"), "/srv/descargas");
    EXPECT_EQ(ui.BrowseForDirectory("", ""), "");
    // Two changes for one guard: the hourglass when it is made and the default when it goes.
    EXPECT_EQ(ui.CursorChanges(),
              (std::vector<ScreenCursorShape>{ScreenCursorShape::HourGlass, ScreenCursorShape::Default}));
    // One call, although an information window was shown and hidden as well: only ProcessMessages
    // itself is counted and runs the hook.
    EXPECT_EQ(ui.ProcessMessagesCalls(), 1);
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(ui.InfoWindows(), std::vector<std::string>{"Conectando..."});
    EXPECT_FALSE(ui.InfoWindowVisible());
    ASSERT_EQ(ui.FolderQuestions().size(), 2u);
    EXPECT_EQ(ui.FolderQuestions()[0].Title, "Seleccione");
    EXPECT_EQ(ui.FolderQuestions()[0].StartDir, "/home");
}

TEST(ModalDriver, WatchdogHidesAForgottenModalWindowAndFailsTheTest)
{
    QtUi ui;
    ModalResult answer = ModalResult::None;
    std::vector<std::string> failures = failuresOf([&] {
        // A short limit, as this test has to wait for the watchdog to act.
        ModalDriver driver(300);
        // The condition is never true, so this step cannot answer the box and stays pending until
        // the driver is destroyed.
        driver.When(
            "a window that never comes", [](QWidget&) { return false; }, [](QWidget&) {});
        answer = ui.MessageDlg("Nadie contesta", MsgType::Confirmation, mbOK | mbCancel);
    });
    EXPECT_EQ(answer, ModalResult::Cancel);
    // The watchdog reports first, while the box is open, and names the window's class; the step
    // that never ran is reported after it.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_THAT(failures[0], HasSubstr("watchdog"));
    EXPECT_THAT(failures[0], HasSubstr("QMessageBox"));
    EXPECT_THAT(failures[1], HasSubstr("never ran"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ModalDriver, StepsGoOnWhileAnEarlierActionIsStillRunning)
{
    // The first action opens a second box and waits in it; the second step
    // must still answer that box.
    QtUi ui;
    ModalResult inner = ModalResult::None;
    ModalDriver driver;
    driver
        .When<QMessageBox>("outer",
                           [&](QMessageBox& box) {
                               // This call does not return until the second step has answered the
                               // inner box, and only then is the outer one clicked. A driver that
                               // waited for this action to finish before looking for the next
                               // window would be stuck here.
                               inner = ui.MessageDlg("interior", MsgType::Confirmation, mbYes | mbNo);
                               ClickButton(box, "Aceptar");
                           })
        .When<QMessageBox>("inner", [](QMessageBox& box) { ClickButton(box, "&Sí"); });
    // The outer box starts it all: its loop runs the first step, which nests the inner box's loop
    // in it.
    EXPECT_EQ(ui.MessageDlg("exterior", MsgType::Information, mbOK), ModalResult::OK);
    EXPECT_EQ(inner, ModalResult::Yes);
    EXPECT_TRUE(driver.Done());
}

} // namespace
