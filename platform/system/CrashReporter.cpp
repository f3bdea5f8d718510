/*
 * Turns an exception into a text report and decides how the program goes on. The exception
 * handlers run first and can end the matter; otherwise the report is built, appended to its file
 * and written to stderr, and only then is an action chosen, so the report is out before anything
 * can end the process. The action handlers may still cancel that action, which means continuing.
 * The terminate handler takes the same path without a window and aborts if the process is still
 * alive afterwards.
 */
#include "platform/system/CrashReporter.h"

#include "platform/Exception.h"
#include "platform/ScopeGuard.h"
#include "platform/net/UrlQuery.h"
#include "platform/system/FileVersion.h"
#include "platform/system/Process.h"
#include "platform/system/Shell.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace {

// Guards the two handler lists only; the action chooser and the program end are read and replaced
// without it.
std::mutex handlersMutex;
std::vector<TExceptEvent> exceptionHandlers;
std::vector<TExceptActionEvent> actionHandlers;
TActionChooser actionChooser;
TProgramEnd programEnd;
// Reports being handled on this thread; a nested one shows no window.
thread_local int handlingDepth = 0;

std::string Demangle(const char* name)
{
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? readable.get() : name;
}

void Describe(const std::exception_ptr& exception, std::string& exceptClass, std::string& message)
{
    try {
        // Rethrowing gives access to the object behind the pointer. Exception is caught first so
        // that its own class name is used, not the demangled type.
        std::rethrow_exception(exception);
    } catch (const Exception& e) {
        exceptClass = e.ClassName();
        message = e.Message();
    } catch (const std::exception& e) {
        exceptClass = Demangle(typeid(e).name());
        message = e.what();
    } catch (...) {
        // Reached by types outside both hierarchies: for "throw 42" the class is "int" and the
        // message stays empty.
        const std::type_info* type = abi::__cxa_current_exception_type();
        exceptClass = type ? Demangle(type->name()) : "desconocida";
    }
}

std::string ProgramFolderFile(const char* name)
{
    std::string program = ProgramFilePath();
    std::size_t slash = program.rfind('/');
    // The slash is kept: "/opt/app/prog" gives "/opt/app/" plus name. Without a slash, name stays
    // relative to the current folder.
    return (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) + name;
}

std::string NowText()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
    return text;
}

std::string BuildReport(const IMEException& exc)
{
    std::ostringstream report;
    report << "Informe de error\n";
    report << "Fecha: " << NowText() << "\n";
    std::string program = ProgramFilePath();
    report << "Programa: " << program << "\n";
    if (auto version = ReadFileVersion(program))
        report << "Versión: " << (*version)[0] << '.' << (*version)[1] << '.' << (*version)[2] << '.' << (*version)[3]
               << "\n";
    report << "Proceso: " << ::getpid() << "\n";
    report << "Origen: " << exc.Origin() << "\n";
    report << "Clase de excepción: " << exc.ExceptClass() << "\n";
    report << "Mensaje: " << exc.ExceptMessage() << "\n";
    return report.str();
}

bool AppendReport(const std::string& fileName, const std::string& report)
{
    if (fileName.empty())
        return false;
    std::ofstream out(fileName, std::ios::binary | std::ios::app);
    if (!out)
        return false;
    out << report << "\n";
    // Flushing before the check lets a failed write, such as on a full disk, show in the stream
    // state.
    out.flush();
    return static_cast<bool>(out);
}

std::vector<std::string> OwnCommandLine()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    // The kernel ends each argument with a NUL, so "prog\0-a\0" is read as "prog" and "-a", and
    // empty arguments survive.
    while (std::getline(in, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

void DefaultProgramEnd(TExceptAction action)
{
    if (action == TExceptAction::RestartApplication) {
        std::vector<std::string> arguments = OwnCommandLine();
        if (arguments.empty())
            arguments.emplace_back();
        // The new process is started by the program file's path, whatever name this one was
        // started under; the other arguments are passed on unchanged.
        arguments[0] = ProgramFilePath();
        StartProcess(arguments);
    }
    // _Exit runs no destructors or atexit functions and need not flush stdio, so buffered output
    // is written out here.
    std::fflush(nullptr);
    std::_Exit(action == TExceptAction::RestartApplication ? EXIT_SUCCESS : EXIT_FAILURE);
}

TExceptAction Handle(const std::exception_ptr& exception, const std::string& origin, bool window);

template <typename Handler> std::vector<Handler> Snapshot(const std::vector<Handler>& handlers)
{
    // The lock is held only for the copy. Handlers then run without it and may register or
    // unregister others; such a change counts from the next snapshot.
    std::lock_guard lock(handlersMutex);
    return handlers;
}

// True when an action handler cancelled the action.
bool RunActionHandlers(TExceptAction action, IMEException& exc)
{
    bool handled = false;
    // Later handlers run even after one has cancelled, and they share the flag, so the last value
    // written decides.
    for (TExceptActionEvent handler : Snapshot(actionHandlers)) {
        try {
            handler(action, exc, handled);
        } catch (...) {
            // A failing handler must not stop the report.
        }
    }
    return handled;
}

} // namespace

void RegisterExceptionHandler(TExceptEvent handler)
{
    std::lock_guard lock(handlersMutex);
    exceptionHandlers.push_back(handler);
}

void UnregisterExceptionHandler(TExceptEvent handler)
{
    std::lock_guard lock(handlersMutex);
    // Removes every entry equal to handler; registering does not look for duplicates, so one added
    // twice is called twice until then.
    std::erase(exceptionHandlers, handler);
}

void RegisterExceptActionHandler(TExceptActionEvent handler)
{
    std::lock_guard lock(handlersMutex);
    actionHandlers.push_back(handler);
}

void UnregisterExceptActionHandler(TExceptActionEvent handler)
{
    std::lock_guard lock(handlersMutex);
    std::erase(actionHandlers, handler);
}

TCrashSettings& CrashSettings()
{
    // Built at the first call, which is when the report file's path is worked out.
    static TCrashSettings settings{ProgramFolderFile("bugreport.txt"), "", "", ""};
    return settings;
}

void SetActionChooser(TActionChooser chooser)
{
    actionChooser = std::move(chooser);
}

void SetProgramEnd(TProgramEnd end)
{
    programEnd = std::move(end);
}

TExceptAction HandleCurrentException(const std::string& origin)
{
    return HandleException(std::current_exception(), origin);
}

TExceptAction HandleException(const std::exception_ptr& exception, const std::string& origin)
{
    return Handle(exception, origin, true);
}

void InstallTerminateHandler()
{
    std::set_terminate([] {
        static std::atomic<bool> entered{false};
        // Only the first entry reports. A second one, from another thread or from a failure inside
        // the report itself, goes straight to abort.
        if (!entered.exchange(true)) {
            if (std::exception_ptr exception = std::current_exception())
                Handle(exception, "una excepción que nadie capturó", false);
        }
        std::abort();
    });
}

namespace {

TExceptAction Handle(const std::exception_ptr& exception, const std::string& origin, bool window)
{
    ++handlingDepth;
    const ScopeGuard depth([] { --handlingDepth; });

    std::string exceptClass;
    std::string message;
    if (exception)
        Describe(exception, exceptClass, message);
    IMEException exc(exceptClass, message, origin);
    const TCrashSettings& settings = CrashSettings();
    // The mail texts are copied into exc, so handlers change them for this report and leave the
    // settings as they are.
    exc.SetMailSubject(settings.MailSubject);
    exc.SetMailBody(settings.MailBody);

    bool handled = false;
    for (TExceptEvent handler : Snapshot(exceptionHandlers)) {
        try {
            handler(exc, handled);
        } catch (...) {
            // A failing handler must not stop the report.
        }
    }
    if (handled)
        return TExceptAction::ContinueApplication;

    exc.SetBugReport(BuildReport(exc));
    exc.SetReportSaved(AppendReport(settings.ReportFile, exc.BugReport()));
    std::fprintf(stderr, "%s\n", exc.BugReport().c_str());

    TExceptAction action = TExceptAction::CloseApplication;
    // An exception raised on this thread while an outer report is still in progress, for instance
    // under the chooser, has depth 2: it is logged and the program continues without a second
    // question.
    if (window && handlingDepth > 1)
        action = TExceptAction::ContinueApplication;
    else if (window && actionChooser) {
        try {
            action = actionChooser(exc);
        } catch (...) {
            // The user could not be asked; the program cannot be trusted to go on.
            action = TExceptAction::CloseApplication;
        }
    }
    // Sending the mail is not a way to go on, so as a final choice it counts as continuing.
    if (action == TExceptAction::SendBugReport)
        action = TExceptAction::ContinueApplication;
    if (RunActionHandlers(action, exc))
        return TExceptAction::ContinueApplication;
    // A program end that returns brings control back here, and the caller then receives the
    // action.
    if (action == TExceptAction::RestartApplication || action == TExceptAction::CloseApplication)
        (programEnd ? programEnd : DefaultProgramEnd)(action);
    return action;
}

} // namespace

std::string ReportMailUri(const IMEException& exc)
{
    std::string body = exc.MailBody();
    if (!exc.BugReport().empty()) {
        body += "\r\n";
        std::string report = exc.BugReport();
        // Mail bodies break lines with CR LF.
        for (char c : report) {
            if (c == '\n')
                body += "\r\n";
            else
                body += c;
        }
    }
    return "mailto:" + percentEncode(CrashSettings().MailAddress, kUnreservedBytes.With("@+")) +
           "?subject=" + percentEncode(exc.MailSubject()) + "&body=" + percentEncode(body);
}

int SendReportMail(IMEException& exc)
{
    // A handler that takes over the sending makes this return ShellOk, so the caller sees success
    // though no mail program was opened here.
    if (RunActionHandlers(TExceptAction::SendBugReport, exc))
        return ShellOk;
    return ShellOpenUri(ReportMailUri(exc));
}
