/*
 * Hooks two callbacks into the crash reporter: one fills in the report mail and logs the
 * exception, the other closes the log before a restart or a close. Both go through the program
 * log, so while that is off the mail is still prepared but nothing is written or merged.
 */
#include "base/nxExceptionHandler.h"

#include "base/aplicacion.h"
#include "base/nxlogger.h"

const char* const ReportMailSubject = "Informe de error";

std::string ReportMailBody()
{
    return "Sistema de control de errores de NORVEX. \r\n\r\n\r\n " + std::string(68, '-');
}

void ErrorReportHandler(IMEException& Exc, bool& Handled)
{
    std::string text = "3.0c " + Exc.ExceptClass() + " " + Exc.ExceptMessage();
    Exc.SetMailBody(ReportMailBody());
    try {
        Exc.SetMailSubject(ReportMailSubject);
    } catch (...) {
        // The exception still reaches the log.
    }
    WriteLog(4, "Exception, " + text);
}

void ErrorActionHandler(TExceptAction Action, IMEException& Exc, bool& Handled)
{
    if (Action == TExceptAction::RestartApplication || Action == TExceptAction::CloseApplication)
        EndLog();
}

void InitExceptionHandler()
{
    // InfoProg may be null and its address empty; either way the crash reporter keeps the address
    // it already had.
    if (InfoProg && !InfoProg->SupportMail.empty())
        CrashSettings().MailAddress = InfoProg->SupportMail;
    RegisterExceptionHandler(ErrorReportHandler);
    RegisterExceptActionHandler(ErrorActionHandler);
}
