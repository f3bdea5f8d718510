/*
 * Ends the session at different moments and checks that the program gets out of the modal window
 * it waits in, and that windows asked for later answer without showing. The end is raised from a
 * ModalDriver step while a window is open, or directly before one is asked for, and
 * EndsApplication tells whether the application's loop came to its end. That end is state of the
 * whole process, so the fixture clears it after each test. Work windows write their steps into a
 * trace compared as a whole, which fixes the order in which nested loops unwind.
 */
#include "platform/ui/SessionEnd.h"
#include "platform/SessionStop.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/WorkDialog.h"
#include "support/ScriptedUi.h"
#include "support_qt/AppQuit.h"
#include "support_qt/ModalDriver.h"
#include "support_qt/ShowCounter.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts the boxes and folder pickers that were shown.
class BoxCounter : public ShowCounter {
public:
    // The casts match by type, so a box counts whatever its title or text.
    BoxCounter()
        : ShowCounter([](QObject& o) { return qobject_cast<QMessageBox*>(&o) || qobject_cast<QFileDialog*>(&o); })
    {}
};

class SessionEndTest : public ::testing::Test {
protected:
    // Cleared in the destructor, so it also happens after a failed assertion; otherwise the next
    // test in the process would get its boxes answered unshown.
    ~SessionEndTest() override { SessionEnd::Reset(); }
    QtUi ui;
};

// A set of buttons and the answer the session's end gives for it: Cancel where it is offered, No
// for Yes and No, Abort for Abort, Retry and Ignore, and OK where that is the only button.
struct AnswerCase {
    unsigned buttons;
    ModalResult answer;
};

// GoogleTest finds this through the argument's namespace and uses it to name the case in its
// messages instead of dumping bytes.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << ButtonsToString(c.buttons) << " answered " << ToString(c.answer);
}

class SessionEndAnswerTest : public SessionEndTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SessionEndAnswerTest, OpenBoxClosesWithItsNoOrCancelAnswerAndTheLoopEnds)
{
    const AnswerCase& c = GetParam();
    ModalDriver driver;
    // The step runs inside the box's own loop, while MessageDlg below has not returned yet. There
    // is no main window to close here, hence the null.
    driver.When<QMessageBox>("end the session", [](QMessageBox&) { SessionEnd::Begin(nullptr); });
    // No case expects None, so a MessageDlg that never gave an answer fails the comparison.
    ModalResult answer = ModalResult::None;
    EXPECT_TRUE(EndsApplication([&] { answer = ui.MessageDlg("¿ Seguro ?", MsgType::Confirmation, c.buttons); }));
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Asked afterwards: the same answer, nothing shown.
    BoxCounter counter;
    EXPECT_EQ(ui.MessageDlg("¿ Seguro ?", MsgType::Confirmation, c.buttons), c.answer);
    EXPECT_EQ(counter.Shown(), 0);
}

INSTANTIATE_TEST_SUITE_P(Boxes, SessionEndAnswerTest,
                         ::testing::Values(AnswerCase{mbOK | mbCancel, ModalResult::Cancel},
                                           AnswerCase{mbYes | mbNo, ModalResult::No},
                                           AnswerCase{mbAbort | mbRetry | mbIgnore, ModalResult::Abort},
                                           AnswerCase{mbRetry | mbCancel, ModalResult::Cancel},
                                           AnswerCase{mbOK, ModalResult::OK}));

TEST_F(SessionEndTest, SignalBeforeTheLoopRunsEndsItOnceItDoes)
{
    BoxCounter counter;
    SessionEnd::Begin(nullptr);
    EXPECT_EQ(ui.MessageDlg("¿ Seguro ?", MsgType::Confirmation, mbYes | mbNo), ModalResult::No);
    ui.ShowMessage("Aviso");
    EXPECT_EQ(ui.BrowseForDirectory("Carpeta", "/"), "");
    EXPECT_EQ(counter.Shown(), 0);
    // The block does nothing, so the loop has to end because of the Begin called before it
    // started.
    EXPECT_TRUE(EndsApplication([] {}));
}

// The signal is known at once, before its message reaches the windows: from
// then on a box is answered unshown, and neither the information window nor
// a work window opens, so no work starts in it.
TEST_F(SessionEndTest, FromTheSignalOnNoBoxShowsAndNoWorkWindowOpens)
{
    ModalWatchdog watchdog(5000); // a box shown would wait for an answer
    BoxCounter counter;
    // The information window is recognised by its object name. A changed name would make the zero
    // below pass for nothing; the count of one after the Reset rules that out.
    ShowCounter infoWindows([](QObject& o) { return o.objectName() == "infoWindow"; });
    // SessionEnd::Begin is not called in this test, so the refusals below must come from the
    // request alone.
    RequestSessionStop(); // what the signal handler does first
    EXPECT_EQ(ui.MessageDlg("Mensaje de la actualización", MsgType::Information, mbOK), ModalResult::OK);
    ui.ShowInfoWindow("Conectando al sistema de descargas a través de internet,\r\nun momento por favor...");
    EXPECT_EQ(infoWindows.Shown(), 0);

    WorkDialog work;
    // Runs only inside a loop of exec()'s, which must not be entered.
    QTimer::singleShot(0, &work, [&work] {
        ADD_FAILURE() << "the work window ran a loop";
        // Hiding a dialog ends its exec() loop, so a wrong entry is reported as a failure and does
        // not hang the test.
        work.hide();
    });
    EXPECT_EQ(work.exec(), QDialog::Rejected);
    work.show();
    EXPECT_FALSE(work.isVisible());
    EXPECT_EQ(counter.Shown(), 0);

    // Once the session goes on the same windows open.
    SessionEnd::Reset();
    // The same object that was refused before now opens: the refusal depends on the session's
    // state and leaves no mark on the window.
    work.show();
    EXPECT_TRUE(work.isVisible());
    ui.ShowInfoWindow("Conectando...");
    EXPECT_EQ(infoWindows.Shown(), 1);
    ui.HideInfoWindow();
}

TEST_F(SessionEndTest, OpenFolderPickerGivesNoFolder)
{
    ModalDriver driver;
    driver.When<QFileDialog>("end the session", [](QFileDialog&) { SessionEnd::Begin(nullptr); });
    // Starts with a text so that the empty folder proves the call returned one.
    std::string folder = "sin respuesta";
    EXPECT_TRUE(EndsApplication([&] { folder = ui.BrowseForDirectory("Carpeta", "/"); }));
    EXPECT_EQ(folder, "");
}

// A work window whose work pumps messages until it is cancelled and asks a
// question on the way, as a download run does.
class CancellableWork : public WorkDialog {
public:
    // Ui and trace are kept by reference and must outlive the window.
    CancellableWork(QWidget* owner, Ui& ui, std::vector<std::string>& trace) : WorkDialog(owner), ui_(ui), trace_(trace)
    {}

    void Run()
    {
        {
            // The scope has to end before close() below, since a WorkDialog does not close while
            // its work is running.
            RunScope scope(*this);
            trace_.emplace_back("run started");
            while (!cancelled) {
                QCoreApplication::processEvents();
                if (!asked) {
                    // Set before the box opens, so the question is asked once. The session's end
                    // sets cancelled while the box is still open, so the loop stops at its next
                    // check after the answer.
                    asked = true;
                    answer =
                        ui_.MessageDlg("Error en la descarga", MsgType::Confirmation, mbAbort | mbRetry | mbIgnore);
                    trace_.emplace_back("box answered");
                }
            }
            trace_.emplace_back("run returned");
        }
        close();
    }

    // During a run this only asks the work to stop, and Run() closes the window when it has
    // unwound. With no run on the stack the base class closes it at once.
    void EndSession() override
    {
        trace_.emplace_back(IsRunning() ? "cancelled while running" : "ended while idle");
        if (IsRunning())
            cancelled = true;
        else
            WorkDialog::EndSession();
    }

    bool cancelled = false;
    bool asked = false;
    ModalResult answer = ModalResult::None;

protected:
    bool CloseQuery() override
    {
        trace_.emplace_back("close query");
        return true;
    }

private:
    Ui& ui_;
    std::vector<std::string>& trace_;
};

TEST_F(SessionEndTest, BoxInsideARunInsideAModalWindowUnwindsAndTheMainWindowCloses)
{
    QWidget mainWindow;
    mainWindow.show();
    std::vector<std::string> trace;
    ModalDriver driver;
    driver.When<QMessageBox>("end the session", [&](QMessageBox&) { SessionEnd::Begin(&mainWindow); });

    ModalResult answer = ModalResult::None;
    EXPECT_TRUE(EndsApplication([&] {
        // The handler of the main window: a modal work window running work.
        CancellableWork window(&mainWindow, ui, trace);
        // A zero timer fires from the loop of exec(), so the work starts with the window open and
        // the modal loop below it on the stack.
        QTimer::singleShot(0, &window, [&] { window.Run(); });
        window.exec();
        answer = window.answer;
        trace.emplace_back("window returned");
        // What the handler does next never waits: the loops have ended.
        WaitUntil([&] { return !mainWindow.isVisible(); }, 10000, "the main window to close");
        QDialog late(&mainWindow);
        late.exec();
        trace.emplace_back("late window returned");
        trace.emplace_back("handler returned");
    }));
    // The watchdog can also get a stuck window out of the way, so the loops must be shown to have
    // ended without it.
    EXPECT_FALSE(driver.Watchdog().Fired());
    EXPECT_EQ(answer, ModalResult::Abort);
    // The work window hears of the end before the box's loop returns, and its close query comes
    // only after the run has returned. A single close query shows that no attempt to close was
    // made during the run.
    EXPECT_EQ(trace,
              (std::vector<std::string>{"run started", "cancelled while running", "box answered", "run returned",
                                        "close query", "window returned", "late window returned", "handler returned"}));
    EXPECT_FALSE(mainWindow.isVisible());
}

TEST_F(SessionEndTest, IdleWorkWindowClosesThroughItsCloseQuery)
{
    QWidget mainWindow;
    mainWindow.show();
    std::vector<std::string> trace;
    ModalDriver driver;
    // Run() is never called here, so EndSession takes its idle branch and the close query is the
    // first thing after it.
    driver.When<CancellableWork>("end the session", [&](CancellableWork&) { SessionEnd::Begin(&mainWindow); });
    EXPECT_TRUE(EndsApplication([&] {
        CancellableWork window(&mainWindow, ui, trace);
        window.exec();
        trace.emplace_back("window returned");
    }));
    EXPECT_EQ(trace, (std::vector<std::string>{"ended while idle", "close query", "window returned"}));
    EXPECT_FALSE(mainWindow.isVisible());
}

} // namespace
