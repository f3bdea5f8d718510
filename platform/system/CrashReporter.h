#pragma once

#include <exception>
#include <functional>
#include <string>

// The crash reporter: every exception that nobody else catches (one that
// escapes an event handler or main) is handed to it. It lets the registered
// exception handlers see the exception, appends a report to its report file,
// lets the user choose to continue, restart or close, lets the registered
// action handlers see the choice and then carries it out. Handlers run on the
// thread that handles the exception, without further synchronisation.

// What the crash reporter does with a report.
enum class TExceptAction { SendBugReport, ContinueApplication, RestartApplication, CloseApplication };

// The exception being handled, as the handlers see it.
class IMEException {
public:
    IMEException(std::string exceptClass, std::string exceptMessage, std::string origin)
        : exceptClass_(std::move(exceptClass)), exceptMessage_(std::move(exceptMessage)), origin_(std::move(origin))
    {}

    const std::string& ExceptClass() const { return exceptClass_; }
    const std::string& ExceptMessage() const { return exceptMessage_; }
    // Where it was caught ("un manejador de eventos", "main").
    const std::string& Origin() const { return origin_; }

    const std::string& MailSubject() const { return mailSubject_; }
    void SetMailSubject(std::string subject) { mailSubject_ = std::move(subject); }
    const std::string& MailBody() const { return mailBody_; }
    void SetMailBody(std::string body) { mailBody_ = std::move(body); }

    // The report's text, and whether it reached the report file.
    const std::string& BugReport() const { return bugReport_; }
    void SetBugReport(std::string report) { bugReport_ = std::move(report); }
    bool ReportSaved() const { return reportSaved_; }
    void SetReportSaved(bool saved) { reportSaved_ = saved; }

private:
    std::string exceptClass_;
    std::string exceptMessage_;
    std::string origin_;
    std::string mailSubject_;
    std::string mailBody_;
    std::string bugReport_;
    bool reportSaved_ = false;
};

// A handler that sets handled to true takes the exception over: the crash
// reporter then shows and does nothing more.
using TExceptEvent = void (*)(IMEException& exc, bool& handled);
// Called before an action is carried out; handled set to true cancels it.
using TExceptActionEvent = void (*)(TExceptAction action, IMEException& exc, bool& handled);

void RegisterExceptionHandler(TExceptEvent handler);
void UnregisterExceptionHandler(TExceptEvent handler);
void RegisterExceptActionHandler(TExceptActionEvent handler);
void UnregisterExceptActionHandler(TExceptActionEvent handler);

// The program's configuration of the crash reporter.
struct TCrashSettings {
    // Reports are appended to this file; "bugreport.txt" beside the program.
    std::string ReportFile;
    // Recipient of the report mail, and its subject and body before the
    // handlers change them.
    std::string MailAddress;
    std::string MailSubject;
    std::string MailBody;
};
TCrashSettings& CrashSettings();

// Shows a report and returns the user's choice: continue, restart or close.
// While it is shown it may send the report mail (SendReportMail).
using TActionChooser = std::function<TExceptAction(IMEException& exc)>;
// Without a chooser (no window can be shown) the program is closed.
void SetActionChooser(TActionChooser chooser);

// Carries out a restart or a close; the default starts the program again for
// a restart and then ends the process at once, without the units' ends.
using TProgramEnd = std::function<void(TExceptAction action)>;
// nullptr restores the default.
void SetProgramEnd(TProgramEnd end);

// Handles the exception in flight; call from a catch block. Returns the
// action taken (when the process still runs to see it).
TExceptAction HandleCurrentException(const std::string& origin);
TExceptAction HandleException(const std::exception_ptr& exception, const std::string& origin);

// Hands an exception that reaches std::terminate (one escaping main, a
// thread or a noexcept function) to the crash reporter too; no window can be
// shown then, so the program is closed.
void InstallTerminateHandler();

// The report mail as a mailto: address: recipient, subject, and the body
// followed by the report.
std::string ReportMailUri(const IMEException& exc);
// Lets the action handlers see the sending, then opens the report mail with
// the desktop's mail program. Returns the result of ShellOpenUri.
int SendReportMail(IMEException& exc);
