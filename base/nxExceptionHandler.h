#pragma once

#include "platform/system/CrashReporter.h"

#include <string>

// The program's hooks in the crash reporter: each report gets the system's
// mail subject and body and is written to the program log, and the log is
// closed before the crash reporter restarts or closes the program (those end
// the process at once, without the units' ends).

// Subject and body of the report mail.
extern const char* const ReportMailSubject;
std::string ReportMailBody();

// Sets the report mail's subject and body, then logs
// "Exception, 3.0c <class> <message>" at ERROR. Handled is left as it came.
void ErrorReportHandler(IMEException& Exc, bool& Handled);
// Closes the log before a restart or a close; other actions do nothing.
void ErrorActionHandler(TExceptAction Action, IMEException& Exc, bool& Handled);

// The unit's start, the last of the program's own: gives the crash reporter
// the maker's support address and registers both handlers, which stay in
// force until the process ends.
void InitExceptionHandler();
