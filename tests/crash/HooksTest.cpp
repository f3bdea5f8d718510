/*
 * Tests the program's two crash hooks: one prepares the error mail and logs the exception, the
 * other closes the log when the program restarts or closes. Most tests call a hook directly with
 * an exception built by hand; the last one throws a real exception and reaches both through their
 * registration. The log is read as a file, so it has to be closed first.
 */
#include "CrashSupport.h"

#include "base/aplicacion.h"
#include "base/nxExceptionHandler.h"
#include "base/nxlogger.h"

#include <regex>

namespace {

const std::string MailBody = "Sistema de control de errores de NORVEX. \r\n\r\n\r\n "
                             "--------------------------------------------------------------------";

class ErrorReportHandlerTest : public CrashTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ErrorReportHandlerTest, SetsTheMailAndLogsTheException)
{
    IMEException exc("EAccessViolation", "Access violation at address 00000000", "un manejador de eventos");
    // Runs with both values to show that the hook leaves the flag as it came.
    bool handled = GetParam();
    ErrorReportHandler(exc, handled);
    EXPECT_EQ(handled, GetParam());
    EXPECT_EQ(exc.MailSubject(), "Informe de error");
    EXPECT_EQ(exc.MailBody(), MailBody);
    // The sum is the sentence with its trailing space, three CR LF pairs, one space and 68 dashes.
    EXPECT_EQ(MailBody.size(), std::string("Sistema de control de errores de NORVEX. ").size() + 6 + 1 + 68);
    EndLog();
    std::vector<std::string> lines = LogLines();
    // The exception's entry is the middle line, at index 1.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("ERROR - Exception, 3\\.0c EAccessViolation Access violation "
                                                      "at address 00000000 " +
                                                      std::string(StampPattern))))
        << lines[1];
}

INSTANTIATE_TEST_SUITE_P(HandledAsItCame, ErrorReportHandlerTest, ::testing::Bool());

TEST_F(CrashTest, WithoutLogTheMailIsStillSetAndNothingIsWritten)
{
    // Ends the log that SetUp opened and removes its file, so the checks below speak of the second
    // start, made without the "log" argument.
    EndLog();
    std::filesystem::remove(LogFile());
    StartWith({});
    InitLog();
    IMEException exc("EConvertError", "'x' no es un número", "main");
    bool handled = false;
    ErrorReportHandler(exc, handled);
    EXPECT_EQ(exc.MailSubject(), "Informe de error");
    EXPECT_EQ(exc.MailBody(), MailBody);
    EndLog();
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

TEST_F(CrashTest, ExceptionAfterTheLogClosedWritesNothing)
{
    EndLog();
    const std::string closed = ReadLog();
    IMEException exc("EAccessViolation", "tarde", "main");
    bool handled = false;
    ErrorReportHandler(exc, handled);
    // A further EndLog on the closed log must leave the file unchanged as well.
    EndLog();
    EXPECT_EQ(ReadLog(), closed);
}

struct ActionCase {
    TExceptAction Action;
    bool ClosesTheLog;
};

void PrintTo(const ActionCase& c, std::ostream* os)
{
    switch (c.Action) {
    case TExceptAction::SendBugReport:
        *os << "SendBugReport";
        break;
    case TExceptAction::ContinueApplication:
        *os << "ContinueApplication";
        break;
    case TExceptAction::RestartApplication:
        *os << "RestartApplication";
        break;
    case TExceptAction::CloseApplication:
        *os << "CloseApplication";
        break;
    }
    *os << (c.ClosesTheLog ? ", closes the log" : ", keeps the log");
}

class ErrorActionHandlerTest : public CrashTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ErrorActionHandlerTest, RestartAndCloseCloseTheLog)
{
    IMEException exc("Exception", "x", "main");
    bool handled = false;
    ErrorActionHandler(GetParam().Action, exc, handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(LogEnabled, !GetParam().ClosesTheLog);
    // The log file appears when the log is closed: after RestartApplication it exists and
    // LogEnabled is false, after SendBugReport it is the other way round.
    EXPECT_EQ(std::filesystem::exists(LogFile()), GetParam().ClosesTheLog);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ErrorActionHandlerTest,
    ::testing::Values(ActionCase{.Action = TExceptAction::SendBugReport, .ClosesTheLog = false},
                      ActionCase{.Action = TExceptAction::ContinueApplication, .ClosesTheLog = false},
                      ActionCase{.Action = TExceptAction::RestartApplication, .ClosesTheLog = true},
                      ActionCase{.Action = TExceptAction::CloseApplication, .ClosesTheLog = true}));

TEST_F(CrashTest, UnitStartRegistersBothHandlersWithTheSupportAddress)
{
    // Takes back what SetUp registered, so the result depends on InitExceptionHandler alone.
    UnregisterExceptionHandler(ErrorReportHandler);
    UnregisterExceptActionHandler(ErrorActionHandler);
    CrashSettings().MailAddress.clear();
    StartAplicacion();
    // Set before InitExceptionHandler, which passes the address on to the crash settings.
    InfoProg->SupportMail = "soporte@norvex.example";
    InitExceptionHandler();
    // Answers in place of a user. Closing also makes the action hook end the log, which LogLines
    // needs.
    SetActionChooser([](IMEException&) { return TExceptAction::CloseApplication; });
    try {
        throw EAccessViolation("registrado");
    } catch (...) {
        // Must run inside the catch block, while the exception is still the current one.
        HandleCurrentException("main");
    }
    EndAplicacion();
    EXPECT_EQ(CrashSettings().MailAddress, "soporte@norvex.example");
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    // rfind with position 0 tests the beginning of the line, leaving the time stamp after it open.
    EXPECT_EQ(lines[1].rfind("ERROR - Exception, 3.0c EAccessViolation registrado ", 0), 0u);
}

} // namespace
