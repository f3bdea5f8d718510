/*
 * Runs the crash reporter with its real window. A click on FailingWindow's button throws inside a
 * Qt slot; the exception has to be caught on its way out of event handling, reported, logged and
 * shown in a CrashDialog. The dialog is modal and blocks the click that caused it, so a
 * ModalDriver is given its steps beforehand and presses the dialog's buttons. The fixture's ended
 * list then tells which program end was asked for, while the test process lives on.
 */
#include "CrashSupport.h"

#include "base/nxlogger.h"
#include "platform/ui/CrashReporterQt.h"
#include "support/EnvGuard.h"
#include "support_qt/ModalDriver.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A window whose button's slot fails as a download handler might.
class FailingWindow : public QWidget {
public:
    FailingWindow()
    {
        button = new QPushButton(QStringLiteral("Descargar  &fichero"), this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(button);
        // The slot does not catch anything itself, so the exception leaves through Qt's event
        // delivery, the path these tests are about.
        connect(button, &QPushButton::clicked, this, [] { throw EConvertError("'abc' no es un número válido"); });
        resize(200, 80);
    }
    QPushButton* button;
};

class CrashWindowTest : public CrashTest {
protected:
    void SetUp() override
    {
        // The crash fixture is set up before the window is shown, so its settings are in place for
        // any event that fails.
        CrashTest::SetUp();
        window.show();
        // A click needs a window that is on the screen. A failed ASSERT in SetUp makes GoogleTest
        // skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // NOLINTNEXTLINE(readability-make-member-function-const): clicks the window
    void ClickFailingButton() { QTest::mouseClick(window.button, Qt::LeftButton); }

    FailingWindow window;
};

TEST_F(CrashWindowTest, ExceptionInASlotReachesReportLogAndCloseMergesOnce)
{
    std::string shown;
    ModalDriver driver;
    // Registered before the click, because ClickFailingButton returns only when the dialog has
    // closed. The label's text is copied here, while the dialog still exists.
    driver.When<CrashDialog>("crash window", [&shown](CrashDialog& dialog) {
        shown = dialog.findChild<QLabel*>(QStringLiteral("lblMensaje"))->text().toStdString();
        ClickButton(dialog, QStringLiteral("&Cerrar"));
    });
    ClickFailingButton();
    EXPECT_TRUE(driver.Done());

    EXPECT_NE(shown.find("EConvertError: 'abc' no es un número válido"), std::string::npos) << shown;
    EXPECT_NE(shown.find("El informe se ha guardado en " + ReportFile()), std::string::npos) << shown;
    std::string report = sandbox.Read("bugreport.txt");
    EXPECT_NE(report.find("Origen: un manejador de eventos\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Clase de excepción: EConvertError\n"), std::string::npos) << report;
    // Close was passed to the program end once; the fixture only records it, so the test can go on
    // to read the files.
    EXPECT_EQ(ended, std::vector<TExceptAction>{TExceptAction::CloseApplication});

    const std::string merged = ReadLog();
    std::vector<std::string> lines = SplitCrLf(merged);
    // Start, exception and end, already merged by the Close button without a call to EndLog.
    ASSERT_EQ(lines.size(), 3u) << merged;
    EXPECT_EQ(lines[1].rfind("ERROR - Exception, 3.0c EConvertError 'abc' no es un número válido ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("INFO - Fin Loogger: ", 0), 0u);

    // Were the process still there, a second failure would leave the log be.
    ModalDriver again;
    // The window still appears for the second failure and has to be answered, or the click would
    // not return.
    again.When<CrashDialog>("second crash window",
                            [](CrashDialog& dialog) { ClickButton(dialog, QStringLiteral("C&ontinuar")); });
    ClickFailingButton();
    // With the log closed by the first failure, this must change nothing: one more line or end
    // mark would differ from merged.
    EndLog();
    EXPECT_EQ(ReadLog(), merged);
}

TEST_F(CrashWindowTest, ContinueLeavesTheLogOpenAndTheWindowWorking)
{
    ModalDriver driver;
    driver.When<CrashDialog>("crash window",
                             [](CrashDialog& dialog) { ClickButton(dialog, QStringLiteral("C&ontinuar")); });
    ClickFailingButton();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(ended.empty());
    // Continue is the one answer of the three that must not close the log.
    EXPECT_TRUE(LogEnabled);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.button->isEnabled());
}

TEST_F(CrashWindowTest, RestartIsAskedOfTheProgramEnd)
{
    ModalDriver driver;
    driver.When<CrashDialog>("crash window",
                             [](CrashDialog& dialog) { ClickButton(dialog, QStringLiteral("&Reiniciar")); });
    ClickFailingButton();
    // The test process is not restarted; the choice only has to arrive at the program end, with
    // the log closed.
    EXPECT_EQ(ended, std::vector<TExceptAction>{TExceptAction::RestartApplication});
    EXPECT_FALSE(LogEnabled);
}

TEST_F(CrashWindowTest, SendOpensTheMailProgramAndTheWindowStays)
{
    const std::string record = sandbox.File("mail");
    EnvGuard recordTo("GD_RECORD", record);
    std::string report;
    ModalDriver driver;
    // Sending does not close the dialog, so the step ends by pressing Continue. Waiting for the
    // record first means that visibility is checked after the mail program has run.
    driver.When<CrashDialog>("crash window", [&](CrashDialog& dialog) {
        report = dialog.findChild<QPlainTextEdit*>(QStringLiteral("memoInforme"))->toPlainText().toStdString();
        ClickButton(dialog, QStringLiteral("&Enviar informe"));
        EXPECT_TRUE(WaitForFile(record));
        EXPECT_TRUE(dialog.isVisible());
        ClickButton(dialog, QStringLiteral("C&ontinuar"));
    });
    ClickFailingButton();
    EXPECT_TRUE(driver.Done());
    std::vector<std::string> mail = ReadRecordedArguments(record);
    // The whole address travels as one argument, not split at its spaces or ampersands.
    ASSERT_EQ(mail.size(), 1u);
    // Only the fixed beginning is compared, since the report that follows changes from run to run;
    // the check below looks for the exception in the rest.
    EXPECT_EQ(mail[0].rfind("mailto:soporte@norvex.example?subject=Informe%20de%20error&body=Sistema%20de%20control%"
                            "20de%20errores%20de%20NORVEX.%20%0D%0A%0D%0A%0D%0A%20----",
                            0),
              0u)
        << mail[0];
    EXPECT_NE(mail[0].find("EConvertError"), std::string::npos);
    EXPECT_NE(report.find("Clase de excepción: EConvertError"), std::string::npos);
    EXPECT_TRUE(LogEnabled);
}

TEST_F(CrashWindowTest, ExceptionInATimerIsCaughtToo)
{
    ModalDriver driver;
    driver.When<CrashDialog>("crash window",
                             [](CrashDialog& dialog) { ClickButton(dialog, QStringLiteral("C&ontinuar")); });
    bool fired = false;
    // A zero timer fires only once events are processed, so nothing is thrown until WaitUntil
    // below. No click is involved: the exception comes straight from the event loop.
    QTimer::singleShot(0, &window, [&fired] {
        fired = true;
        throw std::runtime_error("temporizador");
    });
    // Both conditions are needed: the timer has run, and its dialog has been answered. The wait
    // gives up after 10000 ms.
    EXPECT_TRUE(WaitUntil([&] { return fired && driver.Done(); }, 10000, "crash window after the timer"));
    EXPECT_NE(sandbox.Read("bugreport.txt").find("Mensaje: temporizador\n"), std::string::npos);
}

} // namespace
