/*
 * Checks, inside the test process, what becomes of an exception handed to the crash reporter. A
 * test throws, calls HandleCurrentException from the catch block, and then looks at the returned
 * action, the report file and the log. A function given to SetActionChooser answers in place of
 * the crash window, and the fixture's ended list records the program ends asked for, so a close or
 * restart does not stop the tests. The log's lines are read after EndLog or an ending action has
 * merged them. The last two tests cover the report mail, without throwing.
 */
#include "CrashSupport.h"

#include "base/nxExceptionHandler.h"
#include "base/nxlogger.h"
#include "support/EnvGuard.h"

#include <cstdlib>
#include <functional>
#include <stdexcept>

// Outside any namespace, so that its reported name is plain.
struct TestFailure {};

namespace {

// Throw is a function so that the exception starts inside the test's own try block with its exact
// type. Class and Message are what the reporter must make of it.
struct ClassCase {
    const char* Name;
    std::function<void()> Throw;
    std::string Class;
    std::string Message;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter; without it a failure would show the struct's raw bytes.
void PrintTo(const ClassCase& c, std::ostream* os)
{
    *os << c.Name << ": " << c.Class << " \"" << c.Message << "\"";
}

class ExceptionClassTest : public CrashTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(ExceptionClassTest, ReportAndLogCarryClassAndMessage)
{
    std::string chosenFor;
    // The exception's fields are copied out while the chooser runs and joined with bars, so one
    // comparison covers them all: the convert case gives "EConvertError|'abc' no es un
    // número|Informe de error".
    SetActionChooser([&chosenFor](IMEException& exc) {
        chosenFor = exc.ExceptClass() + "|" + exc.ExceptMessage() + "|" + exc.MailSubject();
        return TExceptAction::ContinueApplication;
    });
    try {
        GetParam().Throw();
    } catch (...) {
        // HandleCurrentException receives only the origin text, so it must be called while the
        // exception is being handled, that is, inside the catch block.
        EXPECT_EQ(HandleCurrentException("el programa principal"), TExceptAction::ContinueApplication);
    }
    // The handlers ran before the window.
    EXPECT_EQ(chosenFor, GetParam().Class + "|" + GetParam().Message + "|Informe de error");
    std::string report = sandbox.Read("bugreport.txt");
    EXPECT_NE(report.find("Origen: el programa principal\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Clase de excepción: " + GetParam().Class + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Mensaje: " + GetParam().Message + "\n"), std::string::npos) << report;
    EXPECT_TRUE(ended.empty());
    EXPECT_TRUE(LogEnabled);
    // Continuing leaves the log open, so the test closes it itself before reading. The three lines
    // are the start, the exception and the end.
    EndLog();
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 tests for a prefix, as more text follows the message. With an empty
    // message two spaces stand together: "TestFailure  ".
    EXPECT_EQ(lines[1].rfind("ERROR - Exception, 3.0c " + GetParam().Class + " " + GetParam().Message + " ", 0), 0u)
        << lines[1];
}

// The last two cases do not derive from std::exception and have no what() to ask: the class must
// come from the thrown type itself, and the message stays empty.
INSTANTIATE_TEST_SUITE_P(Kinds, ExceptionClassTest,
                         ::testing::Values(ClassCase{"OwnException", [] { throw EAccessViolation("Access violation"); },
                                                     "EAccessViolation", "Access violation"},
                                           ClassCase{"ConvertError",
                                                     [] { throw EConvertError("'abc' no es un número"); },
                                                     "EConvertError", "'abc' no es un número"},
                                           ClassCase{"StandardException", [] { throw std::runtime_error("fallo"); },
                                                     "std::runtime_error", "fallo"},
                                           ClassCase{"NotAnException", [] { throw TestFailure(); }, "TestFailure", ""},
                                           ClassCase{"Number", [] { throw 42; }, "int", ""}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Ends tells whether the choice must reach the program end and close the log; the test takes both
// expectations from it.
struct ActionCase {
    const char* Name;
    TExceptAction Chosen;
    bool Ends;
};

void PrintTo(const ActionCase& c, std::ostream* os)
{
    *os << c.Name << (c.Ends ? ", ends" : ", goes on");
}

class ReporterActionTest : public CrashTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ReporterActionTest, RestartAndCloseMergeTheLogOnceAndEnd)
{
    SetActionChooser([](IMEException&) { return GetParam().Chosen; });
    try {
        throw EAccessViolation("primera");
    } catch (...) {
        HandleCurrentException("un manejador de eventos");
    }
    // For Close and Restart exactly one entry is expected, the chosen action itself; for Continue
    // the list stays empty.
    EXPECT_EQ(ended, GetParam().Ends ? std::vector<TExceptAction>{GetParam().Chosen} : std::vector<TExceptAction>{});
    EXPECT_EQ(LogEnabled, !GetParam().Ends);
    // After Continue the log is still open and nothing has been merged, so the checks below do not
    // apply.
    if (!GetParam().Ends)
        return;
    // Kept whole, because the end of the test compares the file with it byte for byte.
    const std::string merged = ReadLog();
    std::vector<std::string> lines = SplitCrLf(merged);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("ERROR - Exception, 3.0c EAccessViolation primera ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("INFO - Fin Loogger: ", 0), 0u);
    // Merging also has to remove the temporary files the log was gathered in.
    EXPECT_TRUE(TempFiles().empty());

    // The process would be gone; if it is not, later reports leave the log be.
    try {
        throw EAccessViolation("segunda");
    } catch (...) {
        HandleCurrentException("un manejador de eventos");
    }
    // The log was already closed by the first report. Neither the second exception nor this extra
    // call may add a line or a second end mark.
    EndLog();
    EXPECT_EQ(ReadLog(), merged);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ReporterActionTest,
    ::testing::Values(ActionCase{.Name = "Continue", .Chosen = TExceptAction::ContinueApplication, .Ends = false},
                      ActionCase{.Name = "Restart", .Chosen = TExceptAction::RestartApplication, .Ends = true},
                      ActionCase{.Name = "Close", .Chosen = TExceptAction::CloseApplication, .Ends = true}),
    [](const auto& info) { return std::string(info.param.Name); });

[[noreturn]] void ThrowAccessViolation()
{
    throw EAccessViolation("sin capturar");
}

// NOLINTNEXTLINE(bugprone-exception-escape): the escape is what the test provokes
void ThrowThroughNoexcept() noexcept
{
    // The exception cannot leave the noexcept caller, so the runtime calls std::terminate, and no
    // catch block of the test or of GoogleTest sees it.
    ThrowAccessViolation();
}

// The program really ends here, in the death test's child, which shares
// this sandbox (fork without exec).
TEST_F(CrashTest, ExceptionReachingTerminateIsReportedAndClosesTheProgram)
{
    // The "threadsafe" style would start a new process and run the test from its top, with another
    // sandbox. With "fast" the child goes on from here, and the files it writes are the ones read
    // below.
    GTEST_FLAG_SET(death_test_style, "fast");
    // SetProgramEnd(nullptr) takes effect in the child alone, where the program must really end
    // with EXIT_FAILURE. The last argument is matched against the child's stderr, so the report
    // has to appear there as well as in the file.
    EXPECT_EXIT(
        {
            SetProgramEnd(nullptr);
            ThrowThroughNoexcept();
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "Origen: una excepción que nadie capturó");
    std::string report = sandbox.Read("bugreport.txt");
    EXPECT_NE(report.find("Clase de excepción: EAccessViolation\nMensaje: sin capturar\n"), std::string::npos)
        << report;
    // A terminate that went on to abort() would raise SIGABRT and add a signal report. The word
    // "señal" must be missing, which shows that the exception was reported by itself.
    EXPECT_EQ(report.find("señal"), std::string::npos) << report;
    // These lines were merged by the child; the parent has not called EndLog.
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("ERROR - Exception, 3.0c EAccessViolation sin capturar ", 0), 0u);
    // This process's own log is still open; the child closed its copy.
    EXPECT_TRUE(LogEnabled);
}

TEST_F(CrashTest, WindowThatFailsClosesTheProgram)
{
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void, which does not fit the chooser.
    SetActionChooser([](IMEException&) -> TExceptAction { throw std::runtime_error("sin ventana"); });
    try {
        throw EAccessViolation("la ventana falla");
    } catch (...) {
        // With no answer from the window, the reporter falls back on closing instead of letting
        // the second exception out of the catch block.
        EXPECT_EQ(HandleCurrentException("main"), TExceptAction::CloseApplication);
    }
    EXPECT_EQ(ended, std::vector<TExceptAction>{TExceptAction::CloseApplication});
}

TEST_F(CrashTest, WithoutAWindowTheProgramCloses)
{
    // An empty chooser means there is nobody to ask, and the expected answer is the same as for a
    // window that fails.
    SetActionChooser(nullptr);
    try {
        throw std::logic_error("sin ventana");
    } catch (...) {
        EXPECT_EQ(HandleCurrentException("el programa principal"), TExceptAction::CloseApplication);
    }
    EXPECT_EQ(ended, std::vector<TExceptAction>{TExceptAction::CloseApplication});
    EXPECT_FALSE(LogEnabled);
}

// Setting handled tells the reporter that the exception has been dealt with.
void TakeOver(IMEException&, bool& handled)
{
    handled = true;
}

void Fail(IMEException&, bool&)
{
    throw std::runtime_error("el manejador falla");
}

// Has the signature of an action handler: it is called with the action already chosen, and handled
// then stops that action.
void Cancel(TExceptAction, IMEException&, bool& handled)
{
    handled = true;
}

TEST_F(CrashTest, HandlerThatTakesTheExceptionOverStopsTheReport)
{
    RegisterExceptionHandler(TakeOver);
    bool asked = false;
    // Returns Close on purpose. If the reporter asked in spite of handled, both the returned
    // action and the ended list would show it.
    SetActionChooser([&asked](IMEException&) {
        asked = true;
        return TExceptAction::CloseApplication;
    });
    try {
        throw EAccessViolation("tomada");
    } catch (...) {
        EXPECT_EQ(HandleCurrentException("main"), TExceptAction::ContinueApplication);
    }
    // Reached even when the check above fails, since EXPECT does not leave the test as ASSERT
    // would.
    UnregisterExceptionHandler(TakeOver);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(ended.empty());
    EXPECT_FALSE(std::filesystem::exists(ReportFile()));
}

TEST_F(CrashTest, FailingHandlerDoesNotStopTheOthers)
{
    // Taken out and put back so that it is registered after Fail; the report then depends on the
    // reporter going on past a handler that throws.
    UnregisterExceptionHandler(ErrorReportHandler);
    RegisterExceptionHandler(Fail);
    RegisterExceptionHandler(ErrorReportHandler);
    SetActionChooser([](IMEException&) { return TExceptAction::CloseApplication; });
    try {
        throw EAccessViolation("sigue");
    } catch (...) {
        HandleCurrentException("main");
    }
    UnregisterExceptionHandler(Fail);
    EXPECT_EQ(ended, std::vector<TExceptAction>{TExceptAction::CloseApplication});
    // Start, exception and end: the exception was still logged, and closing merged the log.
    EXPECT_EQ(LogLines().size(), 3u);
}

TEST_F(CrashTest, ActionHandlerCanCancelTheAction)
{
    RegisterExceptActionHandler(Cancel);
    SetActionChooser([](IMEException&) { return TExceptAction::RestartApplication; });
    try {
        throw EAccessViolation("cancelada");
    } catch (...) {
        // The window answered Restart, but the cancelled action comes back as Continue, and the
        // program end is not called.
        EXPECT_EQ(HandleCurrentException("main"), TExceptAction::ContinueApplication);
    }
    UnregisterExceptActionHandler(Cancel);
    EXPECT_TRUE(ended.empty());
}

TEST_F(CrashTest, ExceptionWhileTheWindowIsShownIsReportedWithoutASecondWindow)
{
    int windows = 0;
    // The chooser throws and reports a second exception while the first is waiting for its answer.
    // If that nested report asked the chooser again, it would throw again, and so on without end;
    // windows staying at 1 shows that it does not.
    SetActionChooser([&windows](IMEException&) {
        ++windows;
        try {
            throw EConvertError("dentro de la ventana");
        } catch (...) {
            // Continue lets the handler inside the window return, so the first window can still
            // give its own answer.
            EXPECT_EQ(HandleCurrentException("un manejador de eventos"), TExceptAction::ContinueApplication);
        }
        return TExceptAction::ContinueApplication;
    });
    try {
        throw EAccessViolation("fuera");
    } catch (...) {
        HandleCurrentException("un manejador de eventos");
    }
    EXPECT_EQ(windows, 1);
    std::string report = sandbox.Read("bugreport.txt");
    EXPECT_NE(report.find("Mensaje: fuera\n"), std::string::npos);
    EXPECT_NE(report.find("Mensaje: dentro de la ventana\n"), std::string::npos);
}

TEST_F(CrashTest, ReportsAreAddedToTheReportFile)
{
    sandbox.Write("bugreport.txt", "informe anterior\n");
    SetActionChooser([](IMEException&) { return TExceptAction::ContinueApplication; });
    for (const char* message : {"uno", "dos"}) {
        try {
            throw EAccessViolation(message);
        } catch (...) {
            HandleCurrentException("main");
        }
    }
    std::string report = sandbox.Read("bugreport.txt");
    // The first report follows the old text directly, with no blank line or separator between
    // them.
    EXPECT_EQ(report.rfind("informe anterior\nInforme de error\n", 0), 0u) << report;
    // The order of the positions shows that the second report was put after the first.
    EXPECT_LT(report.find("Mensaje: uno\n"), report.find("Mensaje: dos\n"));
}

TEST_F(CrashTest, ReportFileThatCannotBeWrittenIsSaidSo)
{
    // A plain file stands where the path needs a folder, so opening the report fails whatever the
    // user's permissions are, even for root.
    sandbox.Write("blocker", "a file where a folder should be");
    CrashSettings().ReportFile = sandbox.File("blocker/bugreport.txt");
    bool saved = true;
    std::string report;
    // The chooser must still be asked, and must get the full report text from memory, so that the
    // user can read or send what could not be saved.
    SetActionChooser([&](IMEException& exc) {
        saved = exc.ReportSaved();
        report = exc.BugReport();
        return TExceptAction::ContinueApplication;
    });
    try {
        throw EAccessViolation("sin informe");
    } catch (...) {
        HandleCurrentException("main");
    }
    EXPECT_FALSE(saved);
    EXPECT_NE(report.find("Mensaje: sin informe"), std::string::npos);
}

TEST_F(CrashTest, ReportMailCarriesSubjectBodyAndReport)
{
    IMEException exc("EAccessViolation", "a b", "main");
    exc.SetMailSubject("Informe de error");
    exc.SetMailBody("Cuerpo. \r\n -");
    exc.SetBugReport("Informe de error\nMensaje: a b\n");
    // The mail body comes first, then a line break, then the report. Line ends become %0D%0A
    // whether they were "\r\n" in the body or a lone "\n" in the report, and a space becomes %20,
    // not a plus sign: "a b\n" turns into "a%20b%0D%0A".
    EXPECT_EQ(ReportMailUri(exc), "mailto:soporte@norvex.example?subject=Informe%20de%20error"
                                  "&body=Cuerpo.%20%0D%0A%20-%0D%0AInforme%20de%20error%0D%0AMensaje%3A%20a%20b%0D%0A");
}

TEST_F(CrashTest, ReportMailOpensWithTheMailProgram)
{
    const std::string record = sandbox.File("mail");
    // GD_RECORD names the file in which the opened mail program's arguments are recorded; the
    // guard limits the variable to this test.
    EnvGuard recordTo("GD_RECORD", record);
    IMEException exc("EAccessViolation", "correo", "main");
    bool handled = false;
    // Called directly, so neither the chooser nor the program end takes part. What it leaves in
    // exc serves both the mail sent and the address expected below.
    ErrorReportHandler(exc, handled);
    EXPECT_EQ(SendReportMail(exc), 0);
    // The mail program is a process of its own, and its record may appear after SendReportMail has
    // returned.
    ASSERT_TRUE(WaitForFile(record));
    EXPECT_EQ(ReadRecordedArguments(record), std::vector<std::string>{ReportMailUri(exc)});
    // Sending is no reason to close the log.
    EXPECT_TRUE(LogEnabled);
}

} // namespace
